import fs from 'node:fs';
import path from 'node:path';
import type { CoreModule } from '../coreTypes';
import { loadCore } from '../loadCore';

const wasmPath = path.resolve(__dirname, '../../../build/wasm/out/core.wasm');

/**
 * Loads the page build of the core in Node. Its loader looks up the page globals `document` and
 * `window` when it starts, so they are declared (as undefined) where Node has none.
 */
export function loadCoreInNode(): Promise<CoreModule> {
  for (const name of ['document', 'window']) {
    if (!(name in globalThis)) {
      Object.defineProperty(globalThis, name, { value: undefined, configurable: true });
    }
  }
  return loadCore({ wasmBinary: fs.readFileSync(wasmPath) });
}
