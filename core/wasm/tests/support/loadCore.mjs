// The WebAssembly build of the core, loaded once in Node for a test or benchmark file.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

/** The repository's top folder. */
export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../../..');
const wasmDir = path.join(root, 'build/wasm/out');

// core.mjs is built for the page; the canvas lookup it prepares at load time names these globals.
globalThis.document ??= undefined;
globalThis.window ??= undefined;
const { default: createQuillmothCore } = await import(
  pathToFileURL(path.join(wasmDir, 'core.mjs')).href
);

export const core = await createQuillmothCore({
  wasmBinary: fs.readFileSync(path.join(wasmDir, 'core.wasm')),
});
