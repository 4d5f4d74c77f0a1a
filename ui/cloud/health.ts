export type BackendHealth =
  { reachable: true; version: string } | { reachable: false; reason: string };

/** Asks the backend's health endpoint whether it is up; never throws. */
export async function checkBackendHealth(
  backendUrl: string,
  fetchImpl: typeof fetch = fetch,
): Promise<BackendHealth> {
  try {
    const response = await fetchImpl(`${backendUrl.replace(/\/+$/, '')}/health`);
    if (!response.ok) return { reachable: false, reason: `HTTP ${response.status}` };
    const body = (await response.json()) as { status?: unknown; version?: unknown };
    if (body.status !== 'ok' || typeof body.version !== 'string') {
      return { reachable: false, reason: 'unexpected answer' };
    }
    return { reachable: true, version: body.version };
  } catch (error) {
    return { reachable: false, reason: error instanceof Error ? error.message : String(error) };
  }
}
