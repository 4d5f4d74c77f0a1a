// The table of hostile contents and sizes (core/engine/tests/hostile_cases.json) through core.wasm.
// The native build runs the same table (hostile_cases_test.cpp); both must reach the stated result.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { core, root } from './support/loadCore.mjs';

const table = JSON.parse(fs.readFileSync(path.join(root, 'core/engine/tests/hostile_cases.json'), 'utf8'));

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data, damaged) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  Buffer.from(data).copy(out, 8);
  out.writeUInt32BE((crc32(out.subarray(4, 8 + data.length)) ^ (damaged ? 1 : 0)) >>> 0, 8 + data.length);
  return out;
}

// A PNG of zero samples: the image data of a huge picture compresses to almost nothing.
function pngDataUrl(w, h, depth, color, damage) {
  const samples = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[color];
  const raw = Buffer.alloc(h * (1 + Math.ceil((w * depth * samples) / 8)));
  const idat = zlib.deflateSync(raw, { level: 9 });
  if (damage === 'adler') idat[idat.length - 1] ^= 1;
  const header = Buffer.alloc(13);
  header.writeUInt32BE(w, 0);
  header.writeUInt32BE(h, 4);
  header.set([depth, color, 0, 0, 0], 8);
  const parts = [Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header)];
  if (color === 3) parts.push(chunk('PLTE', [255, 0, 0]));
  parts.push(chunk('IDAT', idat, damage === 'crc'), chunk('IEND', []));
  return `data:image/png;base64,${Buffer.concat(parts).toString('base64')}`;
}

function newId(k) {
  const script = '{"op":"addLayer"}\n'.repeat(k);
  return JSON.parse(core.replayScript(script, 1, 1).report).layers[k].id;
}

function generate(token) {
  const [kind, ...args] = token.split(':');
  if (kind === 'nest') return '['.repeat(Number(args[0])) + ']'.repeat(Number(args[0]));
  if (kind === 'png') return pngDataUrl(Number(args[0]), Number(args[1]), Number(args[2]), Number(args[3]), args[4]);
  if (kind === 'newId') return newId(Number(args[0]));
  if (kind === 'repeat') return args[1].repeat(Number(args[0]));
  if (kind === 'layers') {
    // gifAsTiff: a GIF picture in a data URL that calls it TIFF.
    const gif = 'R0lGODlhAQABAIAAAAAAAP///ywAAAAAAQABAAACAUwAOw==';
    const data = args[1] === 'gifAsTiff' ? `,"data":"data:image/tiff;base64,${gif}"` : '';
    return Array.from({ length: Number(args[0]) }, (_, i) => `{"id":"l${i}"${data}}`).join(',');
  }
  if (kind === 'anchors') {
    const v = args[1];
    const anchor = `{"x":${v},"y":-${v},"inX":${v},"inY":${v},"outX":-${v},"outY":${v}}`;
    return Array.from({ length: Number(args[0]) }, () => anchor).join(',');
  }
  if (kind === 'zigzag') {
    const [v, x, y] = args.slice(1).map(Number);
    return Array.from({ length: Number(args[0]) }, (_, i) => {
      const side = i % 2 === 0 ? v : -v;
      return JSON.stringify({ x: x + side, y: y + side });
    }).join(',');
  }
  throw new Error(`unknown generator ${token}`);
}

const expand = (value) => {
  if (typeof value === 'string') return value.replace(/\$\{([^}]*)\}/g, (_, token) => generate(token));
  if (Array.isArray(value)) return value.map(expand);
  if (value && typeof value === 'object') return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, expand(v)]));
  return value;
};

function thumbnailSize(width, height) {
  const engine = new core.SketchEngine(width, height, {
    canvas: null,
    scheduler: { requestSoon() {}, requestFrame() {}, cancelFrame() {} },
    imageDecoder: { decode() {} },
  });
  try {
    const url = engine.sketchThumbnail();
    const jpeg = core.rasterDecodeImage(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
    return jpeg ? [jpeg.width, jpeg.height] : 'not decodable';
  } finally {
    engine.destroy();
    engine.delete();
  }
}

const inked = (rgba) => rgba.some((value, i) => i % 4 === 3 && value !== 0);

// A brush stroke job through the page's brush binding: {inked} or {error}.
function brushStroke(job, width, height) {
  try {
    const png = core.brushRenderStrokePng(expand(job.settings), expand(job.points), width, height, 1, job.frames ?? 0, null, null);
    return { inked: inked(core.rasterDecodeImage(png).pixels) };
  } catch (error) {
    return { error: error.message };
  }
}

// The brush creator's preview of a definition: {inked} or {error}.
function brushPreview(settings) {
  try {
    return { inked: inked(core.brushRenderPreview(expand(settings), null, null).pixels) };
  } catch (error) {
    return { error: error.message };
  }
}

// A case's script: a list of operations, or one text of JSON lines (for lines no JSON value of
// the table can spell, such as nesting beyond what the reader takes).
const scriptOf = (item) =>
  typeof item.script === 'string' ? expand(item.script) : expand(item.script).map((line) => `${JSON.stringify(line)}\n`).join('');

function runCase(item) {
  const expect = expand(item.expect);
  if (expect.thumbnail) {
    assert.deepEqual(thumbnailSize(item.width, item.height), expect.thumbnail);
    return;
  }
  if (item.brushStroke) {
    assert.deepEqual(brushStroke(item.brushStroke, item.width, item.height), expect);
    return;
  }
  if (item.brushPreview !== undefined) {
    assert.deepEqual(brushPreview(item.brushPreview), expect);
    return;
  }
  const script = scriptOf(item);
  let result;
  try {
    result = core.replayScript(script, item.width, item.height);
  } catch (error) {
    assert.equal(error.message, expect.error ?? 'no error');
    return;
  }
  assert.equal(expect.error, undefined, `expected ${expect.error}`);
  const report = JSON.parse(result.report);
  if (expect.ids) assert.deepEqual(report.layers.map((l) => l.id), expect.ids);
  if (expect.layerCount !== undefined) assert.equal(report.layers.length, expect.layerCount);
  if (expect.active) assert.equal(report.activeLayerId, expect.active);
  if (expect.roundTrip) {
    assert.ok(!result.content.includes('null'));
    const load = `${JSON.stringify({ op: 'loadDocument', content: result.content })}\n`;
    assert.equal(core.replayScript(load, item.width, item.height).content, result.content);
  }
}

// wasm memory only grows, so the resident size after a case holds the peak of every case so far.
const startRss = process.memoryUsage.rss();
for (const item of table.cases) {
  // A hang guard, not a speed check: a runaway case fails instead of stalling the run.
  test(item.name, { timeout: 600_000 }, () => {
    const bounds = item.bounds ?? table.bounds;
    runCase(item);
    const grownMiB = (process.memoryUsage.rss() - startRss) / 2 ** 20;
    assert.ok(grownMiB <= bounds.megabytes, `memory grew by ${grownMiB} MiB, more than ${bounds.megabytes} MiB`);
  });
}

test('a page engine beyond the largest document is refused with the same words', () => {
  assert.equal(core.maxDocumentSide, 8192);
  assert.throws(
    () => new core.SketchEngine(8193, 8193, {
      canvas: null,
      scheduler: { requestSoon() {}, requestFrame() {}, cancelFrame() {} },
      imageDecoder: { decode() {} },
    }),
    { message: 'This sketch is too large to open: width and height can be at most 8192 pixels.' },
  );
  // The module still works after the refusal.
  assert.equal(JSON.parse(core.replayScript('', 4, 4).report).layers.length, 1);
});
