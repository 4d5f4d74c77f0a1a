import fs from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { loadCore } from './loadCore';

const wasmPath = path.resolve(__dirname, '../../build/wasm/out/core.wasm');

describe('the drawing core built to WebAssembly', () => {
  it('answers with the version of the build', async () => {
    const core = await loadCore({ wasmBinary: fs.readFileSync(wasmPath) });
    expect(core.coreVersion()).toBe('0.1.5');
  });
});
