import type { BuildConfig } from '../buildConfig';
import { withRuntimeAddresses } from './runtimeSettings';

/**
 * The settings the page runs with: those of the build (publishable key, …), with the backend and
 * web base addresses the desktop host gave at start in place of the built ones.
 */
export const buildSettings: BuildConfig = withRuntimeAddresses(
  __QUILLMOTH_CONFIG__,
  globalThis.__QUILLMOTH_RUNTIME_SETTINGS__,
);
