import { accessToken } from './backendClient';
import { buildSettings } from './buildSettings';

export const CONNECTION_FAILED = 'Could not reach Quillmoth. Check your connection and try again.';
export const REQUEST_FAILED = 'Request failed';

/** A refusal of the web API; its text is shown to the user unchanged. */
export interface WebApiError {
  error: string;
}

export interface WebApiAnswer {
  ok: boolean;
  payload: unknown;
}

/** What the web-API client needs from the outside; tests give their own. */
export interface WebApiDeps {
  bases: readonly string[];
  token: () => Promise<string>;
  fetch: typeof fetch;
}

/** The configured base first, then the alternates; blanks and repeats dropped, slashes trimmed. */
export function candidateBases(primary: string, alternates: readonly string[] = []): string[] {
  const bases: string[] = [];
  for (const raw of [primary, ...alternates]) {
    const base = raw.trim().replace(/\/+$/, '');
    if (base !== '' && !bases.includes(base)) bases.push(base);
  }
  return bases;
}

export function isErrorPayload(payload: unknown): payload is WebApiError {
  return (
    typeof payload === 'object' &&
    payload !== null &&
    typeof (payload as { error?: unknown }).error === 'string'
  );
}

/** The JSON of an answer, or undefined for an empty, HTML or unreadable one. */
function parseAnswer(text: string): unknown {
  const trimmed = text.trim();
  if (trimmed === '' || trimmed.startsWith('<')) return undefined;
  try {
    return JSON.parse(trimmed) as unknown;
  } catch {
    return undefined;
  }
}

export interface WebApi {
  request(path: string, body: unknown, headers?: Record<string, string>): Promise<WebApiAnswer>;
  postJson<T>(path: string, body: unknown): Promise<T | WebApiError>;
  keepAlivePost(path: string, body: unknown): Promise<void>;
}

export function createWebApi(deps: WebApiDeps): WebApi {
  async function send(base: string, path: string, init: RequestInit): Promise<Response | null> {
    try {
      return await deps.fetch(base + path, init);
    } catch {
      return null;
    }
  }

  async function request(
    path: string,
    body: unknown,
    headers: Record<string, string> = {},
  ): Promise<WebApiAnswer> {
    const token = await deps.token();
    const init: RequestInit = {
      method: 'POST',
      headers: {
        ...headers,
        Authorization: `Bearer ${token}`,
        'Content-Type': 'application/json',
      },
      body: JSON.stringify(body),
    };
    for (const base of deps.bases) {
      const response = await send(base, path, init);
      if (!response) continue;
      const payload = parseAnswer(await response.text().catch(() => ''));
      if (payload !== undefined) return { ok: response.ok, payload };
    }
    throw new Error(CONNECTION_FAILED);
  }

  async function postJson<T>(path: string, body: unknown): Promise<T | WebApiError> {
    const { ok, payload } = await request(path, body);
    if (ok) return payload as T;
    if (isErrorPayload(payload)) return payload;
    throw new Error(REQUEST_FAILED);
  }

  async function keepAlivePost(path: string, body: unknown): Promise<void> {
    const token = await deps.token();
    const init: RequestInit = {
      method: 'POST',
      keepalive: true,
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    };
    for (const base of deps.bases) {
      try {
        // The answer is never read: the request must survive the page closing.
        await deps.fetch(base + path, init);
        return;
      } catch {
        // A send that fails goes to the next base.
      }
    }
  }

  return { request, postJson, keepAlivePost };
}

let shared: WebApi | null = null;

/** The page's web-API client on the configured web base. */
export function webApi(): WebApi {
  shared ??= createWebApi({
    bases: candidateBases(buildSettings.webBaseUrl),
    token: accessToken,
    fetch: (input, init) => globalThis.fetch(input, init),
  });
  return shared;
}

/** The text of any failure, or `fallback` when it has none. */
export function failureText(failure: unknown, fallback: string): string {
  if (failure instanceof Error && failure.message) return failure.message;
  if (typeof failure === 'string' && failure) return failure;
  return fallback;
}
