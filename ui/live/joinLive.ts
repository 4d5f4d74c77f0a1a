import { failureText, isErrorPayload, webApi, type WebApi } from '../cloud/webApi';
import type { LaunchLiveSession, SketchLaunch } from '../screens/shell/launch';

export const JOIN_FAILED = 'Could not join that session.';

export interface JoinAnswer extends LaunchLiveSession {
  sketch: {
    id: string;
    width: number;
    height: number;
    title: string;
    canvasData: string | null;
    canvasKey: string | null;
    sizeBytes: number;
  };
  hostFonts?: readonly unknown[];
  hostBrushes?: readonly unknown[];
}

/** Asks to join a live session by token: the join answer or the server's refusal; may throw. */
export async function requestJoin(
  token: string,
  api: WebApi = webApi(),
): Promise<JoinAnswer | { error: string }> {
  const answer = await api.postJson<unknown>('/api/desktop/live-session', {
    action: 'join',
    token,
  });
  if (isErrorPayload(answer)) return { error: answer.error };
  return answer as JoinAnswer;
}

/** Joins a live session by token: the join answer, or the error text to show. */
export async function joinLiveSession(
  token: string,
  api: WebApi = webApi(),
): Promise<JoinAnswer | { error: string }> {
  try {
    return await requestJoin(token, api);
  } catch (failure) {
    return { error: failureText(failure, JOIN_FAILED) };
  }
}

/** The session record of a join answer. */
export function sessionOfJoin(answer: JoinAnswer): LaunchLiveSession {
  return {
    sessionId: answer.sessionId,
    sketchId: answer.sketchId,
    token: answer.token,
    url: answer.url,
    isHost: answer.isHost,
    hostUserId: answer.hostUserId,
    status: answer.status,
  };
}

/** The editor launch of a joined session. */
export function launchFromJoin(answer: JoinAnswer): SketchLaunch {
  const { sketch } = answer;
  return {
    width: sketch.width,
    height: sketch.height,
    sketchId: sketch.id,
    title: sketch.title,
    canvasData: sketch.canvasData,
    canvasKey: sketch.canvasKey,
    sizeBytes: sketch.sizeBytes,
    storage: 'account',
    isCollabGuest: !answer.isHost,
    liveToken: answer.token,
    initialLiveSession: sessionOfJoin(answer),
    hostFonts: answer.hostFonts ?? [],
    hostBrushes: answer.hostBrushes ?? [],
  };
}
