import { isErrorPayload, webApi, type WebApi, type WebApiError } from '../cloud/webApi';
import type { LaunchLiveSession } from '../screens/shell/launch';
import { requestJoin, type JoinAnswer } from './joinLive';
import type { ListedParticipant } from './participants';

const PATH = '/api/desktop/live-session';

/** A live session as the web API describes it (the record an editor launch carries). */
export type LiveSessionRecord = LaunchLiveSession;

/** The live-session calls of the web API; an answer carrying `error` is handed back as it is. */
export interface LiveSessionApi {
  createOrGet(sketchId: string): Promise<LiveSessionRecord | WebApiError>;
  join(token: string): Promise<JoinAnswer | WebApiError>;
  leave(sessionId: string): Promise<unknown>;
  end(sessionId: string, keepAlive: boolean): Promise<void>;
  invite(sessionId: string, email: string): Promise<{ recipientId: string } | WebApiError>;
  participants(sessionId: string): Promise<{ participants: ListedParticipant[] } | WebApiError>;
  touch(sessionId: string): Promise<unknown>;
  kick(sessionId: string, participantUserId: string): Promise<unknown>;
}

export function liveSessionApi(api: WebApi = webApi()): LiveSessionApi {
  const post = <T>(body: Record<string, unknown>) => api.postJson<T>(PATH, body);
  return {
    createOrGet: (sketchId) => post({ action: 'createOrGet', sketchId }),
    join: (token) => requestJoin(token, api),
    leave: (sessionId) => post({ action: 'leave', sessionId }),
    async end(sessionId, keepAlive) {
      const body = { action: 'end', sessionId };
      // A window going away keeps only requests sent as keep-alive; their failures go unseen.
      if (keepAlive) await api.keepAlivePost(PATH, body).catch(() => undefined);
      else await post(body).catch(() => undefined);
    },
    invite: (sessionId, email) => post({ action: 'invite', sessionId, email }),
    participants: (sessionId) => post({ action: 'participants', sessionId }),
    touch: (sessionId) => post({ action: 'touch', sessionId }),
    kick: (sessionId, participantUserId) => post({ action: 'kick', sessionId, participantUserId }),
  };
}

export { isErrorPayload };
