/**
 * The desktop host's presence. The host injects, before any page script runs, a marker flag and
 * an internals object on the page's global object; in an ordinary browser neither exists.
 */

/** What the host sends with an event. */
export interface HostEvent<T = unknown> {
  readonly event: string;
  readonly payload: T;
}

/** The objects the host puts on the global object. */
export interface HostInternals {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, callback: (event: HostEvent) => void): () => void;
  dispatch(event: string, payload: unknown): void;
}

interface HostGlobals {
  __QUILLMOTH_HOST__?: boolean;
  __QUILLMOTH_INTERNALS__?: HostInternals;
}

function globals(): HostGlobals {
  return globalThis as HostGlobals;
}

/** True inside the desktop host, false in an ordinary browser. */
export function isDesktopHost(): boolean {
  return globals().__QUILLMOTH_HOST__ === true && globals().__QUILLMOTH_INTERNALS__ !== undefined;
}

/** The host's internals, or null outside the host. */
export function hostInternals(): HostInternals | null {
  return isDesktopHost() ? (globals().__QUILLMOTH_INTERNALS__ ?? null) : null;
}
