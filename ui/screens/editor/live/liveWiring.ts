import { signedInUser } from '../../../cloud/backendClient';
import { loadProfile } from '../../../cloud/profile';
import type { SketchEngine } from '../../../engine';
import { engineEntryPoints, registerEntryPoints } from '../../../live/engineEntryPoints';
import { liveSessionApi } from '../../../live/liveApi';
import { LiveSessionController, type LocalProfile } from '../../../live/liveSessionController';
import { initialsOf, participantColor } from '../../../live/participantLook';
import { supabaseLiveTransport } from '../../../live/supabaseLiveTransport';
import type { SketchLaunch } from '../../shell/launch';
import { closeLater } from './closeLater';

async function localProfile(): Promise<LocalProfile> {
  const [user, profile] = await Promise.all([signedInUser(), loadProfile()]);
  const displayName = profile.displayName?.trim() || 'Artist';
  return {
    userId: user.id,
    displayName,
    avatarUrl: profile.avatarUrl,
    initials: initialsOf(displayName, profile.email),
    color: participantColor(user.id),
  };
}

/**
 * Opens the live session controller of a cloud sketch's editor and hands it to `opened`;
 * answers the close, which ends a host's session 100 ms later unless a newer one started.
 */
export function openLiveSession(
  launch: SketchLaunch,
  saveSketch: () => Promise<string | null>,
  generation: { current: number },
  opened: (controller: LiveSessionController | null) => void,
): () => void {
  generation.current += 1;
  const controller = new LiveSessionController({
    sketchId: launch.sketchId ?? null,
    initialSession: launch.initialLiveSession ?? null,
    liveToken: launch.liveToken ?? null,
    saveSketch,
    api: liveSessionApi(),
    transport: supabaseLiveTransport(),
  });
  opened(controller);
  let gone = false;
  void localProfile()
    .then((profile) => {
      if (!gone) controller.start(profile);
    })
    .catch(() => undefined);
  const hidden = () => controller.pageHidden();
  window.addEventListener('pagehide', hidden);
  return () => {
    gone = true;
    window.removeEventListener('pagehide', hidden);
    closeLater(controller, generation);
  };
}

/**
 * While the session is active the engine sends its events through the controller and applies
 * the others' through its entry points; a guest whose session is over leaves the editor.
 */
export function wireEngine(
  controller: LiveSessionController,
  engine: SketchEngine,
  isGuest: boolean,
  onSessionOver: () => void,
): () => void {
  const removeEntryPoints = registerEntryPoints(
    (group, handler) => controller.register(group, handler),
    engineEntryPoints(engine),
  );
  const removeCatchUp = controller.registerCatchUp(async (content) => {
    if (!engine.destroyed) await engine.loadDocument(content);
  });
  const wire = () => {
    if (engine.destroyed) return;
    const active = controller.isActive;
    engine.collabUserId = active ? controller.snapshot.currentUserId : null;
    engine.collabBroadcast = active
      ? (event, payload) => controller.broadcast(event, payload)
      : null;
    const { removedFromSession, session } = controller.snapshot;
    if (isGuest && (removedFromSession || session?.status === 'ended')) onSessionOver();
  };
  wire();
  const unsubscribe = controller.subscribe(wire);
  return () => {
    unsubscribe();
    removeEntryPoints();
    removeCatchUp();
    if (!engine.destroyed) {
      engine.collabUserId = null;
      engine.collabBroadcast = null;
    }
  };
}
