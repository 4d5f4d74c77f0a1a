import type { BuildConfig } from '../buildConfig';

/** The settings the desktop host may give at start in place of the built ones. */
export type RuntimeAddresses = Pick<BuildConfig, 'backendUrl' | 'webBaseUrl'>;

const ADDRESS_KEYS = ['backendUrl', 'webBaseUrl'] as const;
const MAX_ADDRESS_LENGTH = 2048;
/** Printable ASCII without the space: addresses arrive percent-encoded. */
const ADDRESS_CHARACTERS = /^[\x21-\x7e]+$/;

/**
 * Whether `value` is an absolute http or https address the page can append paths to: no
 * credentials, query or fragment, nothing but printable ASCII.
 */
export function isWebAddress(value: unknown): value is string {
  if (typeof value !== 'string' || value.length > MAX_ADDRESS_LENGTH) return false;
  if (!ADDRESS_CHARACTERS.test(value) || /[?#@]/.test(value)) return false;
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    return false;
  }
  return (url.protocol === 'http:' || url.protocol === 'https:') && url.hostname !== '';
}

function givenAddresses(runtime: unknown): Partial<RuntimeAddresses> {
  if (typeof runtime !== 'object' || runtime === null) return {};
  const given = runtime as Readonly<Record<string, unknown>>;
  const chosen: Partial<RuntimeAddresses> = {};
  for (const key of ADDRESS_KEYS) {
    const value = given[key];
    if (isWebAddress(value)) chosen[key] = value;
  }
  return chosen;
}

/**
 * `built` with each address the host gave in `runtime` that is well formed; anything else the
 * host's object holds is ignored.
 */
export function withRuntimeAddresses(built: BuildConfig, runtime: unknown): BuildConfig {
  return { ...built, ...givenAddresses(runtime) };
}
