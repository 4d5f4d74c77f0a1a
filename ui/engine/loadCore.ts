import createQuillmothCore from '@core-wasm/core.mjs';
import type { CoreModule, CoreModuleOptions } from './coreTypes';

export type { CoreModule };

/**
 * Loads the drawing core. In the page the loader fetches core.wasm from the bundled assets; Node
 * (tests) passes the bytes in `wasmBinary` instead. Every call makes a new instance with its own
 * memory.
 */
export async function loadCore(options: CoreModuleOptions = {}): Promise<CoreModule> {
  if (options.wasmBinary) return createQuillmothCore(options);
  const { default: wasmUrl } = await import('@core-wasm/core.wasm?url');
  return createQuillmothCore({ ...options, locateFile: () => wasmUrl });
}

let shared: Promise<CoreModule> | undefined;

/** One core for the whole page, loaded on first use; a failed load is tried again next time. */
export function sharedCore(): Promise<CoreModule> {
  shared ??= loadCore().catch((error: unknown) => {
    shared = undefined;
    throw error;
  });
  return shared;
}
