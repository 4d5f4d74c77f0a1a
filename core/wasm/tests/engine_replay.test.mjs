// The same replay scripts through the native command-line tool and through core.wasm must give the
// same composite bytes, content and report.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../..');
const cli = path.join(root, 'build/bin/quillmoth-cli');
const wasmDir = path.join(root, 'build/wasm/out');

// core.mjs is built for the page; the canvas lookup it prepares at load time names these globals.
globalThis.document ??= undefined;
globalThis.window ??= undefined;
const { default: createQuillmothCore } = await import(path.join(wasmDir, 'core.mjs'));
const core = await createQuillmothCore({ wasmBinary: fs.readFileSync(path.join(wasmDir, 'core.wasm')) });

const PNG_4x2 =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAYAAAB/qH1jAAAAI0lEQVR4nGP4z8DwHwgbgBQYMHCJyDGcSDECijP8b2hocAAACB0O0EB6nMsAAAAASUVORK5CYII=';

const lines = (...ops) => ops.map((op) => JSON.stringify(op)).join('\n') + '\n';

const scripts = {
  layers: [
    300, 200,
    lines(
      { op: 'addLayer' },
      { op: 'addLayer' },
      { op: 'setLayerOpacity', layerId: 'layer-1', value: 49.6, gesture: true },
      { op: 'commitVectorTransform' },
      { op: 'renameLayer', layerId: 'layer-1', name: '  Paper  ' },
      { op: 'undo' },
      { op: 'redo' },
    ),
  ],
  reference: [
    257, 130,
    lines(
      { op: 'addReference', imageDataUrl: PNG_4x2, imageWidth: 4, imageHeight: 2 },
      { op: 'addLayer' },
      { op: 'toggleLayerVisibility', layerId: 'layer-1' },
      { op: 'toggleLayerVisibility', layerId: 'layer-1' },
    ),
  ],
  applyAndMove: [
    64, 48,
    lines(
      { op: 'applyReference', imageDataUrl: PNG_4x2, imageWidth: 4, imageHeight: 2 },
      { op: 'beginReferenceTransform', layerId: 'layer-1' },
      { op: 'updateReferencePlacement', layerId: 'layer-1', x1: 40, y1: 30, x2: 5, y2: 2 },
      { op: 'commitReferenceTransform' },
      { op: 'setLayerOpacity', layerId: 'layer-1', value: 30 },
    ),
  ],
  legacy: [
    8, 8,
    lines({ op: 'loadDocument', content: PNG_4x2 }, { op: 'clearAll' }, { op: 'undo' }),
  ],
};

function runCli(name, width, height, script) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-replay-'));
  const scriptFile = path.join(dir, `${name}.jsonl`);
  fs.writeFileSync(scriptFile, script);
  const report = execFileSync(cli, [
    'replay', scriptFile, '--width', String(width), '--height', String(height),
    '-o', path.join(dir, 'out.png'), '--content', path.join(dir, 'out.json'), '--report',
  ], { stdio: 'pipe' }).toString().trim();
  return {
    png: fs.readFileSync(path.join(dir, 'out.png')),
    content: fs.readFileSync(path.join(dir, 'out.json'), 'utf8'),
    report,
  };
}

for (const [name, [width, height, script]] of Object.entries(scripts)) {
  test(`replay "${name}" gives the same bytes natively and in wasm`, () => {
    const native = runCli(name, width, height, script);
    const wasm = core.replayScript(script, width, height);
    assert.equal(wasm.report, native.report);
    assert.equal(wasm.content, native.content);
    assert.ok(Buffer.from(wasm.png).equals(native.png), 'composite PNG bytes differ');
  });
}

test('a bad line ends the replay with its line number in both builds', () => {
  const script = lines({ op: 'addLayer' }, { op: 'setLayerOpacity', layerId: 'layer-1' });
  assert.throws(() => core.replayScript(script, 10, 10), /line 2: setLayerOpacity: missing argument 'value'/);
  assert.throws(() => runCli('bad', 10, 10, script), (error) =>
    /line 2: setLayerOpacity: missing argument 'value'/.test(error.stderr.toString()));
});
