import { useRef, useState } from 'react';
import { Icon } from '../../common/Icon';
import { finishedTitle, TITLE_MAX_LENGTH, typedTitle, UNTITLED_SKETCH } from '../save/saveRules';

/**
 * The sketch title: a button that turns into a field. Every keystroke changes the title; Enter or
 * leaving the field ends editing (a blank title becomes "Untitled sketch"); Escape ends editing
 * and keeps what was typed.
 */
export function TitleField({
  title,
  onChange,
  readOnly = false,
}: {
  title: string;
  onChange: (title: string) => void;
  readOnly?: boolean;
}) {
  const [editing, setEditing] = useState(false);
  // Enter and Escape end editing before the field's blur, which must not end it a second time.
  const ending = useRef(false);

  const finish = (blankBecomesUntitled: boolean, text: string) => {
    if (ending.current) return;
    ending.current = true;
    setEditing(false);
    if (blankBecomesUntitled) {
      const done = finishedTitle(text);
      if (done !== text) onChange(done);
    }
  };

  if (editing) {
    return (
      <input
        aria-label="Sketch title"
        autoFocus
        maxLength={TITLE_MAX_LENGTH}
        value={title}
        className="h-8 w-56 rounded-lg border border-neutral-300 bg-white px-2 text-sm font-medium text-neutral-900 outline-none focus:border-neutral-500"
        onFocus={(event) => event.target.select()}
        onChange={(event) => onChange(typedTitle(event.target.value))}
        onBlur={(event) => finish(true, event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') finish(true, event.currentTarget.value);
          else if (event.key === 'Escape') finish(false, event.currentTarget.value);
        }}
      />
    );
  }
  return (
    <button
      type="button"
      data-testid="sketch-title-button"
      disabled={readOnly}
      title={readOnly ? undefined : 'Rename'}
      className="flex h-8 max-w-64 min-w-0 items-center gap-1.5 rounded-lg px-2 text-sm font-medium text-neutral-900 hover:bg-neutral-100 disabled:hover:bg-transparent"
      onClick={() => {
        ending.current = false;
        setEditing(true);
      }}
    >
      <span className="truncate">{title.trim() === '' ? UNTITLED_SKETCH : title}</span>
      {!readOnly && <Icon name="fi-rr-pencil" className="text-[11px] text-neutral-400" />}
    </button>
  );
}
