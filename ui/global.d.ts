import type { BuildConfig } from './buildConfig';

declare global {
  /** The settings of the build, put in by the bundler. */
  const __QUILLMOTH_CONFIG__: BuildConfig;
  /**
   * Addresses the desktop host gives before any page script runs; absent in a browser. Checked
   * before use, as anything from outside the page.
   */
  var __QUILLMOTH_RUNTIME_SETTINGS__: unknown;
}
