import { useState } from 'react';
import { buildSettings } from '../../cloud/buildSettings';
import { joinLiveSession, launchFromJoin } from '../../live/joinLive';
import { liveTokenFromInput } from '../../live/liveToken';
import { BetaBadge } from '../common/Badges';
import type { SketchLaunch } from '../shell/launch';
import { Modal, PRIMARY_BUTTON, SECONDARY_BUTTON } from './Modal';

export const NO_LIVE_TOKEN = 'Paste a live sketch link or 32-character code.';

interface JoinLiveDialogProps {
  /** A link that opened the dialog (a live link handed to the program), shown for confirmation. */
  initialText?: string;
  onClose: () => void;
  onJoined: (launch: SketchLaunch) => void;
}

/** Joins a live sketch from a pasted link or code. */
export function JoinLiveDialog({ initialText = '', onClose, onJoined }: JoinLiveDialogProps) {
  const [text, setText] = useState(initialText);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const close = () => {
    if (!busy) onClose();
  };

  async function join() {
    const token = liveTokenFromInput(text);
    if (!token) {
      setError(NO_LIVE_TOKEN);
      return;
    }
    setBusy(true);
    const answer = await joinLiveSession(token);
    setBusy(false);
    if ('error' in answer) {
      setError(answer.error);
      return;
    }
    onClose();
    onJoined(launchFromJoin(answer));
  }

  return (
    <Modal label="Join live sketch" onBackdrop={close} onEscape={close}>
      <h2 className="flex items-center gap-2 text-lg font-semibold">
        Join live sketch <BetaBadge />
      </h2>
      <p className="mt-2 text-sm text-neutral-600">
        Paste a live sketch link or 32-character code. Local sketches can&apos;t host or join live
        sessions.
      </p>
      <input
        aria-label="Live sketch link or code"
        autoFocus
        className="mt-4 w-full rounded-lg border border-neutral-300 px-3 py-2 text-sm"
        placeholder={`${buildSettings.webBaseUrl.replace(/\/+$/, '')}/sketch/live/…`}
        value={text}
        onChange={(event) => {
          setText(event.target.value);
          setError('');
        }}
      />
      {error && (
        <p className="mt-2 text-sm text-red-600" role="alert">
          {error}
        </p>
      )}
      <div className="mt-6 flex justify-end gap-2">
        <button type="button" className={SECONDARY_BUTTON} onClick={close} disabled={busy}>
          Cancel
        </button>
        <button
          type="button"
          className={PRIMARY_BUTTON}
          disabled={busy || !text.trim()}
          onClick={() => void join()}
        >
          {busy ? 'Joining…' : 'Join live'}
        </button>
      </div>
    </Modal>
  );
}
