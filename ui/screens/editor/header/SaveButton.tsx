import { Icon } from '../../common/Icon';
import type { SaveStatus } from '../save/saveRules';
import { TEXT_BUTTON } from './HeaderParts';

function face(saving: boolean, status: SaveStatus): { text: string; icon: string; spin: boolean } {
  if (saving) return { text: 'Saving…', icon: 'fi-rr-spinner', spin: true };
  if (status === 'saved') return { text: 'Saved', icon: 'fi-rr-check', spin: false };
  if (status === 'error') return { text: 'Error', icon: 'fi-rr-exclamation', spin: false };
  return { text: 'Save sketch', icon: 'fi-rr-disk', spin: false };
}

/** The save button: "Save sketch", "Saving…" while a save runs, "Saved", or "Error". */
export function SaveButton(props: {
  saving: boolean;
  status: SaveStatus;
  unsaved: boolean;
  disabled: boolean;
  onSave: () => void;
}) {
  const { text, icon, spin } = face(props.saving, props.status);
  const tone =
    props.status === 'error' && !props.saving
      ? 'bg-red-50 text-red-700 hover:bg-red-100'
      : 'bg-neutral-900 text-white hover:bg-neutral-800';
  return (
    <button
      type="button"
      data-testid="save-button"
      data-status={props.saving ? 'saving' : props.status}
      data-unsaved={props.unsaved}
      disabled={props.saving || props.disabled}
      className={`${TEXT_BUTTON} ${tone}`}
      onClick={props.onSave}
    >
      <Icon name={icon} className={spin ? 'animate-spin' : ''} />
      {text}
    </button>
  );
}

/** The last save error, cut to the space there is, in full as its tooltip. */
export function SaveErrorText({ text }: { text: string }) {
  if (!text) return null;
  return (
    <span
      role="alert"
      title={text}
      data-testid="save-error"
      className="max-w-48 min-w-0 truncate text-xs text-red-600"
    >
      {text}
    </span>
  );
}
