import { useCallback, useState } from 'react';
import { TitleBar } from '../chrome/TitleBar';
import { EditorScreen } from '../editor/EditorScreen';
import { BrushHub } from '../hubs/BrushHub';
import { FontHub } from '../hubs/FontHub';
import { InboxNotifierView } from '../inbox/InboxNotifierView';
import { libraryCache } from '../library/libraryCache';
import { LibraryScreen } from '../library/LibraryScreen';
import { SignInScreen } from '../signin/SignInScreen';
import { editorKey, type SketchLaunch } from './launch';
import { useSession } from './useSession';

export type ShellView = 'library' | 'brushes' | 'fonts';

function LoadingScreen() {
  return (
    <div className="flex h-full flex-col bg-white" data-testid="loading-screen">
      <TitleBar />
      <main className="flex flex-1 items-center justify-center text-sm text-neutral-500">
        Loading Quillmoth…
      </main>
    </div>
  );
}

/** Shows exactly one screen, chosen by the session, the open sketch and the page. */
export function ScreenSwitcher() {
  const [view, setView] = useState<ShellView>('library');
  const [launch, setLaunch] = useState<SketchLaunch | null>(null);
  const onSignedOut = useCallback(() => {
    libraryCache.clear();
    setLaunch(null);
    setView('library');
  }, []);
  const { session, loaded } = useSession(onSignedOut);

  if (!loaded) return <LoadingScreen />;
  if (!session) return <SignInScreen />;
  const inbox = (
    <InboxNotifierView key={session.user.id} userId={session.user.id} onJoinLive={setLaunch} />
  );
  if (launch) {
    return (
      <>
        <EditorScreen
          key={editorKey(launch)}
          launch={launch}
          onBack={() => setLaunch(null)}
          onOpenBrushHub={() => {
            setLaunch(null);
            setView('brushes');
          }}
        />
        {inbox}
      </>
    );
  }
  const hub = view !== 'library';
  const back = () => setView('library');
  return (
    <div className="relative h-full">
      {/* The library stays mounted under a hub so its list and scroll position survive. */}
      <div className="h-full" hidden={hub} aria-hidden={hub || undefined} inert={hub || undefined}>
        <LibraryScreen
          session={session}
          onOpenEditor={setLaunch}
          onOpenBrushes={() => setView('brushes')}
          onOpenFonts={() => setView('fonts')}
        />
      </div>
      {view === 'brushes' && <BrushHub session={session} onBack={back} />}
      {view === 'fonts' && <FontHub session={session} onBack={back} />}
      {inbox}
    </div>
  );
}
