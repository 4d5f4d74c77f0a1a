import { useEffect, useState } from 'react';
import { isDesktopHost } from '../../bridge';
import { ProductMark } from '../common/Brand';
import { Icon } from '../common/Icon';
import { postponeUpdate } from '../shell/preferences';
import {
  checkOncePerStart,
  installOfferedUpdate,
  updateFailureText,
  versionToOffer,
} from './updateOffer';

function Card({ version, onDone }: { version: string; onDone: () => void }) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');

  const later = () => {
    postponeUpdate(version);
    onDone();
  };

  const install = async () => {
    setBusy(true);
    setError('');
    try {
      await installOfferedUpdate();
    } catch (failure) {
      setBusy(false);
      setError(updateFailureText(failure));
    }
  };

  return (
    <div
      role="dialog"
      aria-live="polite"
      aria-label="Desktop update available"
      className="fixed bottom-6 left-1/2 z-50 w-[calc(100%-2rem)] max-w-[28rem] -translate-x-1/2 rounded-2xl border border-neutral-200 bg-white p-4 shadow-lg"
    >
      <div className="flex items-start gap-3">
        <ProductMark size={28} />
        <div className="flex-1">
          <div className="text-[10px] font-semibold tracking-wide text-neutral-500 uppercase">
            Update
          </div>
          <div className="text-sm font-semibold text-neutral-900">A new Quillmoth is ready</div>
          <p className="text-sm text-neutral-500">
            Install it here. Quillmoth will restart when it is done.
          </p>
          {error && (
            <p className="mt-1 text-sm text-red-600" data-testid="update-error">
              {error}
            </p>
          )}
        </div>
      </div>
      <div className="mt-3 flex justify-end gap-2">
        <button
          type="button"
          disabled={busy}
          onClick={later}
          className="rounded-lg px-3 py-1.5 text-sm text-neutral-700 hover:bg-neutral-100 disabled:opacity-60"
        >
          Later
        </button>
        <button
          type="button"
          disabled={busy}
          onClick={() => void install()}
          className="inline-flex items-center gap-2 rounded-lg bg-neutral-900 px-3 py-1.5 text-sm font-medium text-white disabled:opacity-60"
        >
          <Icon name={busy ? 'fi-rr-spinner animate-spin' : 'fi-rr-download'} />
          {busy ? 'Installing…' : 'Install'}
        </button>
      </div>
    </div>
  );
}

/** Once per start, offers a newer signed release unless the user postponed that version. */
export function UpdatePrompt() {
  const [version, setVersion] = useState('');
  useEffect(() => {
    if (!isDesktopHost()) return;
    let active = true;
    checkOncePerStart()
      .then((update) => {
        if (active) setVersion(versionToOffer(update));
      })
      .catch(() => undefined);
    return () => {
      active = false;
    };
  }, []);
  if (!version) return null;
  return <Card version={version} onDone={() => setVersion('')} />;
}
