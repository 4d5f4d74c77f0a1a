import { Icon } from '../../common/Icon';
import { TEXT_BUTTON, Tip } from './HeaderParts';

/** The auto-save switch, and for a new sketch the tip bubble under it. */
export function AutosaveButton(props: {
  on: boolean;
  disabled: boolean;
  tip: boolean;
  onToggle: () => void;
  onDismissTip: () => void;
}) {
  const label = props.on ? 'Auto-save on' : 'Auto-save off';
  return (
    <div className="relative">
      <button
        type="button"
        aria-pressed={props.on}
        disabled={props.disabled}
        data-testid="autosave-button"
        className={`group ${TEXT_BUTTON} ${props.on ? 'bg-emerald-50 text-emerald-700 hover:bg-emerald-100' : ''}`}
        onClick={props.onToggle}
      >
        <Icon
          name="fi-rr-refresh"
          className={props.on ? 'animate-spin [animation-duration:3s]' : ''}
        />
        Auto-save
        <Tip label={label} />
      </button>
      {props.tip && (
        <div
          role="note"
          className="absolute top-full right-0 z-40 mt-2 w-64 rounded-xl bg-neutral-900 p-3 text-white shadow-lg"
        >
          <span className="absolute -top-1 right-6 h-2 w-2 rotate-45 bg-neutral-900" />
          <p className="text-xs font-semibold">Auto-save is on</p>
          <p className="mt-1 text-xs opacity-80">
            Edits sync to the same library as the web app. Turn it off anytime.
          </p>
          <div className="mt-2 flex justify-end">
            <button
              type="button"
              className="rounded-md bg-white/15 px-2 py-1 text-xs font-medium hover:bg-white/25"
              onClick={props.onDismissTip}
            >
              Got it
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
