// The source library pickers of Shape and Grain: one card per choice and "Done".
import type { ReactNode } from 'react';
import { DialogFrame } from '../common/DialogFrame';

export interface Choice {
  id: string;
  label: string;
  description: string;
  picture: ReactNode;
  selected: boolean;
}

export function ChoicePicker(props: {
  title: string;
  intro: string;
  choices: readonly Choice[];
  onChoose: (id: string) => void;
  onClose: () => void;
}) {
  return (
    <DialogFrame label={props.title} onBackdrop={props.onClose} onEscape={props.onClose}>
      <h3 className="text-base font-semibold">{props.title}</h3>
      <p className="mt-1 text-sm text-neutral-500">{props.intro}</p>
      <div className="mt-4 grid grid-cols-2 gap-3">
        {props.choices.map((choice) => (
          <button
            key={choice.id}
            type="button"
            aria-pressed={choice.selected}
            onClick={() => props.onChoose(choice.id)}
            className={`flex items-center gap-3 rounded-xl border p-3 text-left ${
              choice.selected ? 'border-neutral-900 bg-neutral-100' : 'border-neutral-200'
            }`}
          >
            {choice.picture}
            <span>
              <span className="block text-sm font-medium">{choice.label}</span>
              <span className="block text-xs text-neutral-500">{choice.description}</span>
            </span>
          </button>
        ))}
      </div>
      <div className="mt-4 flex justify-end">
        <button
          type="button"
          onClick={props.onClose}
          className="rounded-lg bg-neutral-900 px-4 py-1.5 text-sm text-white"
        >
          Done
        </button>
      </div>
    </DialogFrame>
  );
}

export const BUTTON =
  'rounded-lg border border-neutral-300 px-3 py-1 text-xs font-medium text-neutral-800 hover:bg-neutral-100 disabled:opacity-50';
