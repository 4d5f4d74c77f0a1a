import createQuillmothCore, { type CoreModule, type CoreModuleOptions } from '@core-wasm/core.mjs';

export type { CoreModule };

/**
 * Loads the drawing core. In the page the loader fetches core.wasm from the bundled assets; Node
 * (tests) passes the bytes in `wasmBinary` instead.
 */
export async function loadCore(options: CoreModuleOptions = {}): Promise<CoreModule> {
  if (options.wasmBinary) return createQuillmothCore(options);
  const { default: wasmUrl } = await import('@core-wasm/core.wasm?url');
  return createQuillmothCore({ ...options, locateFile: () => wasmUrl });
}
