import type { BuildConfig } from './buildConfig';

declare global {
  /** The settings of the build, put in by the bundler. */
  const __QUILLMOTH_CONFIG__: BuildConfig;
}
