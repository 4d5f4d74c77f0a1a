import { useState } from 'react';
import { deleteAccount } from '../../cloud/account';
import { signOut } from '../../cloud/signIn';
import { DANGER_BUTTON, SECONDARY_BUTTON } from '../library/Modal';

/** Deleting the account, behind a typed confirmation. */
export function DangerPanel() {
  const [confirming, setConfirming] = useState(false);
  const [typed, setTyped] = useState('');
  const [deleting, setDeleting] = useState(false);

  async function confirm() {
    setDeleting(true);
    await deleteAccount();
    // Whatever the answer, the session ends; the shell then shows the sign-in screen.
    await signOut().catch(() => setDeleting(false));
  }

  return (
    <section className="text-sm">
      <h3 className="text-base font-semibold text-red-600">Danger zone</h3>
      <div className="mt-3 rounded-xl border border-red-200 p-4">
        <p className="font-medium">Delete account</p>
        <p className="text-neutral-600">
          Permanently delete your account and all sketches. This cannot be undone.
        </p>
        {confirming ? (
          <div className="mt-3 flex flex-col gap-2">
            <p>
              Type <strong>DELETE</strong> to confirm:
            </p>
            <input
              aria-label="Confirmation"
              placeholder="DELETE"
              className="rounded-lg border border-neutral-300 px-3 py-2"
              value={typed}
              onChange={(event) => setTyped(event.target.value)}
            />
            <div className="flex gap-2">
              <button
                type="button"
                className={DANGER_BUTTON}
                disabled={typed !== 'DELETE' || deleting}
                onClick={() => void confirm()}
              >
                {deleting ? 'Deleting…' : 'Confirm delete'}
              </button>
              <button
                type="button"
                className={SECONDARY_BUTTON}
                disabled={deleting}
                onClick={() => {
                  setConfirming(false);
                  setTyped('');
                }}
              >
                Cancel
              </button>
            </div>
          </div>
        ) : (
          <button
            type="button"
            className={`${DANGER_BUTTON} mt-3`}
            onClick={() => setConfirming(true)}
          >
            Delete my account
          </button>
        )}
      </div>
    </section>
  );
}
