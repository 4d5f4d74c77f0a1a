// The raster facility in the WebAssembly build: it must draw and encode exactly as the native
// build does, and its codecs must round-trip.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { core, root } from './support/loadCore.mjs';

const nativeScene = path.join(root, 'build/bin/qm-raster-scene');

function nativeBytes(format) {
  assert.ok(fs.existsSync(nativeScene), `build the native tree first: ${nativeScene} is missing`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qm-raster-'));
  try {
    const file = path.join(dir, `scene.${format}`);
    execFileSync(nativeScene, [format, file]);
    return new Uint8Array(fs.readFileSync(file));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i += 1) if (a[i] !== b[i]) return i;
  return a.length === b.length ? -1 : n;
}

test('the reference drawing encodes to the same PNG bytes in both builds', () => {
  const wasm = core.rasterReferenceScenePng();
  const native = nativeBytes('png');
  assert.ok(wasm.length > 1000);
  assert.equal(firstDifference(wasm, native), -1, 'PNG bytes differ between the builds');
});

test('the reference drawing encodes to the same JPEG bytes in both builds', () => {
  const wasm = core.rasterReferenceSceneJpeg();
  const native = nativeBytes('jpeg');
  assert.equal(firstDifference(wasm, native), -1, 'JPEG bytes differ between the builds');
});

test('PNG round-trips straight RGBA exactly, including transparency', () => {
  const width = 7;
  const height = 3;
  const pixels = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i += 1) {
    pixels.set([i * 11, 255 - i * 7, (i * 37) % 256, i % 3 === 0 ? 255 : 0], i * 4);
  }
  // Transparent pixels carry no colour once premultiplied.
  for (let i = 0; i < width * height; i += 1) {
    if (pixels[i * 4 + 3] === 0) pixels.fill(0, i * 4, i * 4 + 3);
  }
  const png = core.rasterEncodePng(width, height, pixels);
  assert.deepEqual([...png.slice(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const decoded = core.rasterDecodeImage(png);
  assert.equal(decoded.width, width);
  assert.equal(decoded.height, height);
  assert.deepEqual([...decoded.pixels], [...pixels]);
});

test('JPEG encodes at a quality and decodes close to the original', () => {
  const width = 16;
  const height = 16;
  const pixels = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i += 1) pixels.set([200, 100, 50, 255], i * 4);
  const high = core.rasterEncodeJpeg(width, height, pixels, 0.95);
  const low = core.rasterEncodeJpeg(width, height, pixels, 0.1);
  assert.deepEqual([...high.slice(0, 3)], [0xff, 0xd8, 0xff]);
  assert.ok(low.length < high.length);
  const decoded = core.rasterDecodeImage(high);
  assert.ok(Math.abs(decoded.pixels[0] - 200) <= 4);
  assert.equal(decoded.pixels[3], 255);
  assert.equal(core.rasterDecodeImage(new Uint8Array([1, 2, 3])), null);
});
