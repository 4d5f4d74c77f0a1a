// The sort menu of the community lists and the font style filter.
import { useRef, useState } from 'react';
import { Icon } from '../common/Icon';
import { useDismiss } from '../common/useDismiss';
import { SORT_CHOICES, STYLE_FILTERS, type CommunitySort, type StyleFilter } from './hubRules';

export function SortMenu(props: {
  label: string;
  value: CommunitySort;
  onChange: (sort: CommunitySort) => void;
}) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useDismiss(box, open ? () => setOpen(false) : null);
  const current = SORT_CHOICES.find((choice) => choice.id === props.value) ?? SORT_CHOICES[0];
  return (
    <div ref={box} className="relative">
      <button
        type="button"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={`${props.label}: ${current?.label ?? ''}`}
        onClick={() => setOpen((was) => !was)}
        className="inline-flex h-8 items-center gap-1.5 rounded-lg border border-neutral-300 px-3 text-sm text-neutral-800 hover:bg-neutral-100"
      >
        <Icon name="fi-rr-sort-alt" />
        {current?.label}
        <Icon name="fi-rr-angle-small-down" />
      </button>
      {open && (
        <ul
          role="listbox"
          aria-label={props.label}
          className="absolute right-0 z-20 mt-1 w-40 rounded-xl border border-neutral-200 bg-white p-1 shadow-lg"
        >
          {SORT_CHOICES.map((choice) => (
            <li
              key={choice.id}
              role="option"
              aria-selected={choice.id === props.value}
              tabIndex={0}
              onClick={() => {
                props.onChange(choice.id);
                setOpen(false);
              }}
              onKeyDown={(event) => {
                if (event.key !== 'Enter' && event.key !== ' ') return;
                event.preventDefault();
                props.onChange(choice.id);
                setOpen(false);
              }}
              className="flex cursor-pointer items-center justify-between rounded-lg px-2 py-1.5 text-sm text-neutral-800 hover:bg-neutral-100"
            >
              {choice.label}
              {choice.id === props.value && <Icon name="fi-rr-check" />}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

/** A row of toggle buttons of which one is pressed. */
export function ChoiceGroup<Id extends string>(props: {
  label?: string;
  choices: readonly { id: Id; label: string }[];
  value: Id | null;
  onChange: (id: Id) => void;
}) {
  return (
    <div
      role="group"
      aria-label={props.label}
      className="inline-flex flex-wrap rounded-lg border border-neutral-300 p-0.5"
    >
      {props.choices.map((choice) => (
        <button
          key={choice.id}
          type="button"
          aria-pressed={choice.id === props.value}
          onClick={() => props.onChange(choice.id)}
          className={`rounded-md px-2.5 py-1 text-xs font-medium ${
            choice.id === props.value
              ? 'bg-neutral-900 text-white'
              : 'text-neutral-600 hover:bg-neutral-100'
          }`}
        >
          {choice.label}
        </button>
      ))}
    </div>
  );
}

const SHORT_STYLE_FILTERS = STYLE_FILTERS.map((choice) => ({
  id: choice.id,
  label: choice.shortLabel,
}));

export function StyleFilterGroup(props: {
  value: StyleFilter;
  onChange: (filter: StyleFilter) => void;
}) {
  return (
    <ChoiceGroup
      label="Filter by font style"
      choices={SHORT_STYLE_FILTERS}
      value={props.value}
      onChange={props.onChange}
    />
  );
}
