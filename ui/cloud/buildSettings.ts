import type { BuildConfig } from '../buildConfig';

/** The settings this build was made with (backend URL, publishable key, web base URL, …). */
export const buildSettings: BuildConfig = __QUILLMOTH_CONFIG__;
