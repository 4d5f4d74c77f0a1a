import type { Session } from '@supabase/supabase-js';
import { useState } from 'react';
import { signOut } from '../../cloud/signIn';
import { Avatar } from '../common/Avatar';
import { Wordmark } from '../common/Brand';
import { displayNameFallback } from '../common/people';
import { TitleBar } from '../chrome/TitleBar';
import type { SketchLaunch } from '../shell/launch';
import { useStartupChecks } from './useStartupChecks';

export interface LibraryProps {
  session: Session;
  onOpenEditor: (launch: SketchLaunch) => void;
  onOpenBrushes: () => void;
  onOpenFonts: () => void;
}

const NEW_SKETCH: SketchLaunch = {
  width: 1920,
  height: 1080,
  sketchId: null,
  title: 'Untitled sketch',
  canvasData: null,
  canvasKey: null,
  sizeBytes: 0,
  storage: 'computer',
};

const BUTTON =
  'rounded-lg border border-neutral-300 bg-white px-3 py-1.5 text-sm text-neutral-800 hover:bg-neutral-100';

/** Stands in for the sketch library: who is signed in, and that core and backend answered. */
export function LibraryPlaceholder({
  session,
  onOpenEditor,
  onOpenBrushes,
  onOpenFonts,
}: LibraryProps) {
  const checks = useStartupChecks();
  const [signOutError, setSignOutError] = useState('');
  const { user } = session;
  const name = displayNameFallback(user.user_metadata?.full_name, user.email);
  const { core, backend } = checks ?? {};

  return (
    <div className="flex h-full flex-col bg-white" data-testid="library-screen">
      <TitleBar />
      <header className="flex items-center justify-between border-b border-neutral-200 px-6 py-3">
        <Wordmark />
        <div className="flex items-center gap-3">
          <button type="button" className={BUTTON} onClick={onOpenBrushes}>
            Vovoz Ede
          </button>
          <button type="button" className={BUTTON} onClick={onOpenFonts}>
            Zadi Ruz
          </button>
          <Avatar displayName={name} email={user.email ?? null} />
          <span className="text-sm text-neutral-700" data-testid="signed-in-user">
            {user.email}
          </span>
          <button
            type="button"
            className={BUTTON}
            onClick={() =>
              void signOut().catch((failure: unknown) =>
                setSignOutError(failure instanceof Error ? failure.message : String(failure)),
              )
            }
          >
            Sign out
          </button>
        </div>
      </header>
      <main className="flex flex-1 flex-col items-center justify-center gap-2 text-sm">
        <h1 className="text-xl font-semibold text-neutral-900">Your sketches</h1>
        {signOutError && <p className="text-red-600">{signOutError}</p>}
        {core && (
          <p
            className={core.loaded ? 'text-neutral-500' : 'text-red-600'}
            data-testid="core-status"
          >
            {core.loaded ? `Drawing core ${core.version}` : `Drawing core failed: ${core.reason}`}
          </p>
        )}
        {backend && (
          <p
            className={backend.reachable ? 'text-neutral-500' : 'text-red-600'}
            data-testid="backend-status"
          >
            {backend.reachable
              ? `Backend ${backend.version} is reachable`
              : `Backend unreachable: ${backend.reason}`}
          </p>
        )}
        <button type="button" className={BUTTON} onClick={() => onOpenEditor(NEW_SKETCH)}>
          New sketch
        </button>
      </main>
    </div>
  );
}
