// The brush creator's test canvas in the WebAssembly build: the rectangles it hands out frame by
// frame add up to the picture it holds, strokes below full opacity do not build up, and the taper tip curve.
import { test } from "node:test";
import assert from "node:assert/strict";
import { core } from "./support/loadCore.mjs";

const width = 160;
const height = 90;

function settings(overrides) {
  return core.brushResolveStrokeSettings(
    core.brushNormalizeDefinition(JSON.stringify(overrides.definition ?? {})),
    0,
    0,
    0,
    overrides.opacity ?? 100,
    overrides.size ?? 12,
    100,
    80,
    "non-pressure",
  );
}

// A zigzag that crosses itself, so dabs overlap many times.
const points = Array.from({ length: 60 }, (_, i) => ({
  x: 15 + (i % 20) * 6.5,
  y: 20 + Math.floor(i / 20) * 25 + (i % 2) * 4,
}));

// Draws the stroke frame by frame, laying every handed-out patch onto a copy of the first picture.
function drawInFrames(canvas, def, opacity, perFrame) {
  const shown = canvas.pixels().pixels.slice();
  const lay = (patch) => {
    for (let row = 0; row < patch.height; row += 1) {
      const from = row * patch.width * 4;
      shown.set(
        patch.pixels.subarray(from, from + patch.width * 4),
        ((patch.top + row) * width + patch.left) * 4,
      );
    }
  };
  canvas.beginStroke(settings({ definition: def }), 77, opacity, null, null);
  points.forEach((p, i) => {
    canvas.addPoint(p.x, p.y, 1, i * 8, 0);
    if (i % perFrame === perFrame - 1) lay(canvas.drawFrame());
  });
  lay(canvas.drawFrame());
  const framed = shown.slice();
  lay(canvas.finishStroke());
  return { framed, shown };
}

test("frame patches add up to the whole picture, with and without a live taper", () => {
  const cases = [
    { name: "plain", def: { spacing: 10 }, opacity: 1 },
    { name: "live taper", def: { nonPressureTaperStart: 30, nonPressureTaperEnd: 30 }, opacity: 1 },
    { name: "overlay", def: { spacing: 10, jitter: 40 }, opacity: 0.4 },
  ];
  for (const c of cases) {
    const canvas = new core.CreatorCanvas(width, height);
    try {
      const { framed, shown } = drawInFrames(canvas, c.def, c.opacity, 7);
      const whole = canvas.pixels().pixels;
      assert.deepEqual(shown, whole, `${c.name}: patches miss changed pixels`);
      assert.ok(framed.some((v) => v < 250), `${c.name}: no frame drew anything`);
      assert.ok(whole.some((v) => v < 250), `${c.name}: nothing was drawn`);
    } finally {
      canvas.delete();
    }
  }
});

test("a stroke below full opacity never darkens past its opacity where it crosses itself", () => {
  const canvas = new core.CreatorCanvas(width, height);
  try {
    canvas.beginStroke(settings({ definition: { spacing: 5, hardness: 100 } }), 5, 0.5, null, null);
    points.forEach((p, i) => canvas.addPoint(p.x, p.y, 1, i * 8, 0));
    canvas.finishStroke();
    const { pixels } = canvas.pixels();
    let darkest = 255;
    for (let i = 0; i < pixels.length; i += 4) darkest = Math.min(darkest, pixels[i]);
    assert.ok(darkest >= 126 && darkest <= 129, `darkest ${darkest}`);
    canvas.clear();
    assert.ok(canvas.pixels().pixels.every((v) => v === 255));
  } finally {
    canvas.delete();
  }
});

test("rescaled pixels replace the picture; wrong sizes and bad canvases are refused", () => {
  assert.throws(() => new core.CreatorCanvas(0, 10), /size out of range/);
  assert.throws(() => new core.CreatorCanvas(10, 100000), /size out of range/);
  const canvas = new core.CreatorCanvas(4, 2);
  try {
    const red = new Uint8Array(4 * 2 * 4).map((_, i) => (i % 4 === 1 || i % 4 === 2 ? 0 : 255));
    canvas.setPixels({ width: 4, height: 2, pixels: red });
    assert.deepEqual(Array.from(canvas.pixels().pixels.slice(0, 4)), [255, 0, 0, 255]);
    assert.throws(() => canvas.setPixels({ width: 2, height: 2, pixels: red.slice(0, 16) }));
    assert.equal(canvas.drawFrame().width, 0);
  } finally {
    canvas.delete();
  }
});

test("the taper tip curve runs from the tip to full size", () => {
  const table = [
    [0, 0, 0],
    [1, 0, 1],
    [1, 100, 1],
    [0, 100, 1],
    [0.5, 0, 0.75],
  ];
  for (const [q, sharpness, expected] of table) {
    assert.ok(Math.abs(core.brushTaperTipCurve(q, sharpness) - expected) < 1e-9, `${q} ${sharpness}`);
  }
});
