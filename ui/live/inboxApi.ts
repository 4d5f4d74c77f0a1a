import { webApi, type WebApi, type WebApiError } from '../cloud/webApi';

const PATH = '/api/desktop/inbox';

/** One pending request of the inbox: an invite to a live session or a shared sketch. */
export interface InboxRequest {
  id: string;
  kind: 'live' | 'share';
  sketchTitle: string;
  sketchThumbnail: string;
  senderLabel: string;
  sessionToken: string;
}

/** The inbox calls of the web API; an answer carrying `error` is handed back as it is. */
export interface InboxApi {
  list(): Promise<unknown>;
  respondLive(inviteId: string, accept: boolean): Promise<{ token?: unknown } | WebApiError>;
  respondShare(shareId: string, accept: boolean): Promise<unknown>;
}

export function inboxApi(api: WebApi = webApi()): InboxApi {
  return {
    list: () => api.postJson<unknown>(PATH, { action: 'list' }),
    respondLive: (inviteId, accept) =>
      api.postJson<{ token?: unknown }>(PATH, { action: 'respondLive', inviteId, accept }),
    respondShare: (shareId, accept) =>
      api.postJson<unknown>(PATH, { action: 'respondShare', shareId, accept }),
  };
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/**
 * The requests of a list answer, or null when it is not a list (an error object keeps what is
 * shown). Entries come from the server and are checked field by field; malformed ones are left out.
 */
export function requestsFromList(answer: unknown): InboxRequest[] | null {
  if (!Array.isArray(answer)) return null;
  const requests: InboxRequest[] = [];
  for (const entry of answer as unknown[]) {
    if (typeof entry !== 'object' || entry === null) continue;
    const row = entry as Record<string, unknown>;
    const id = text(row.id);
    if (!id || (row.kind !== 'live' && row.kind !== 'share')) continue;
    requests.push({
      id,
      kind: row.kind,
      sketchTitle: text(row.sketchTitle),
      sketchThumbnail: text(row.sketchThumbnail),
      senderLabel: text(row.senderLabel),
      sessionToken: text(row.sessionToken),
    });
  }
  return requests;
}
