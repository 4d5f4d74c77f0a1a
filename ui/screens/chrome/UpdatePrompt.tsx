import { useEffect, useState } from 'react';
import {
  checkForUpdate,
  downloadAndInstallUpdate,
  isDesktopHost,
  restartApp,
  type AvailableUpdate,
} from '../../bridge';
import { ProductMark } from '../common/Brand';
import { Icon } from '../common/Icon';
import { isUpdatePostponed, postponeUpdate } from '../shell/preferences';

export const UPDATE_WITHDRAWN = 'That update is no longer available.';

function failureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  return typeof failure === 'string' ? failure : String(failure);
}

/** Installs the offered update: check again, download and install, restart. */
export async function installOfferedUpdate(): Promise<void> {
  const update = await checkForUpdate();
  if (!update) throw new Error(UPDATE_WITHDRAWN);
  await downloadAndInstallUpdate();
  await restartApp();
}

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
      setError(failureText(failure));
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

let startupCheck: Promise<AvailableUpdate | null> | null = null;

/** The one check of this start of the page, however often the prompt mounts. */
function checkOncePerStart(): Promise<AvailableUpdate | null> {
  startupCheck ??= checkForUpdate();
  return startupCheck;
}

/** Once per start, offers a newer signed release unless the user postponed that version. */
export function UpdatePrompt() {
  const [version, setVersion] = useState('');
  useEffect(() => {
    if (!isDesktopHost()) return;
    let active = true;
    checkOncePerStart()
      .then((update) => {
        if (active && update && !isUpdatePostponed(update.version)) setVersion(update.version);
      })
      .catch(() => undefined);
    return () => {
      active = false;
    };
  }, []);
  if (!version) return null;
  return <Card version={version} onDone={() => setVersion('')} />;
}
