import { DANGER_BUTTON, Modal, SECONDARY_BUTTON, Spinner } from './Modal';

interface ConfirmDeleteProps {
  title: string;
  message: string;
  busy: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

/** Asks before deleting; the backdrop cancels unless the deletion runs. */
export function ConfirmDelete({ title, message, busy, onConfirm, onCancel }: ConfirmDeleteProps) {
  const cancel = () => {
    if (!busy) onCancel();
  };
  return (
    <Modal label={title} onBackdrop={cancel} onEscape={cancel}>
      <h2 className="text-lg font-semibold">{title}</h2>
      <p className="mt-2 text-sm text-neutral-600">{message}</p>
      <div className="mt-6 flex justify-end gap-2">
        <button type="button" className={SECONDARY_BUTTON} onClick={cancel} disabled={busy}>
          Cancel
        </button>
        <button type="button" className={DANGER_BUTTON} onClick={onConfirm} disabled={busy}>
          <span className="inline-flex items-center gap-2">
            {busy && <Spinner />}
            Delete
          </span>
        </button>
      </div>
    </Modal>
  );
}
