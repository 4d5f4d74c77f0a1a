// The brush engine in the WebAssembly build: strokes must come out byte for byte as the native
// build draws them (quillmoth-cli brush-stroke), for every drawing mode, tip and grain kind.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { core, root } from "./support/loadCore.mjs";

const cli = path.join(root, "build/bin/quillmoth-cli");

const width = 220;
const height = 120;

// A wavy stroke with changing pressure and time stamps.
const points = Array.from({ length: 40 }, (_, i) => ({
  x: 20 + i * 4.7,
  y: 60 + Math.round(30 * Math.sin(i / 5) * 1000) / 1000,
  pressure: Math.round((0.3 + 0.6 * Math.abs(Math.sin(i / 9))) * 1000) / 1000,
  time: i * 9,
}));

// A small stamp picture: a ring with a hole, alpha only matters.
function stampImage() {
  const size = 24;
  const pixels = new Uint8Array(size * size * 4);
  for (let y = 0; y < size; y += 1) {
    for (let x = 0; x < size; x += 1) {
      const r = Math.hypot(x - 11.5, y - 11.5);
      pixels.set(
        [40, 200, 90, r < 11 && r > 5 ? 255 : r <= 5 ? 90 : 0],
        (y * size + x) * 4,
      );
    }
  }
  return { width: size, height: size, pixels };
}

function grainImage() {
  const size = 32;
  const pixels = new Uint8Array(size * size * 4);
  for (let i = 0; i < size * size; i += 1) {
    const v = (i * 73 + ((i * i) % 97)) % 256;
    pixels.set([v, v, v, 255], i * 4);
  }
  return { width: size, height: size, pixels };
}

const brushes = {
  "continuous round": { spacing: 0, size: 16, color: "#224488" },
  "continuous with taper and burnt edges": {
    spacing: 0,
    size: 18,
    burntEdges: 50,
    nonPressureTaperStart: 30,
    nonPressureTaperEnd: 30,
    taperInput: "non-pressure",
  },
  "size taper": {
    spacing: 0,
    size: 20,
    pressureTaperEnd: 40,
    pressureTaperOpacity: 0,
  },
  "soft round dabs with dynamics": {
    spacing: 20,
    size: 24,
    hardness: 40,
    randomSize: 30,
    randomOpacity: 30,
    colorHueJitter: 40,
    strokeColorHueJitter: 20,
    falloff: 30,
  },
  "square rows with jitter": {
    spacing: 50,
    size: 14,
    tipShape: "square",
    stampRows: 3,
    rowOffset: 50,
    jitter: 40,
    wetEdges: 60,
  },
  "flat scatter flips": {
    spacing: 40,
    size: 18,
    tipShape: "flat",
    shapeRotation: -100,
    scatter: 30,
    rotationJitter: 20,
    stampFlipX: true,
    stampFlipY: true,
    stampCount: 4,
    stampCountJitter: 100,
    rotateStamp90: true,
  },
  "image tip": {
    spacing: 60,
    size: 22,
    tipShape: "image",
    shapeRotation: 100,
    blendMode: "multiply",
  },
  splatter: {
    spacing: 80,
    size: 16,
    texture: "splatter",
    textureAmount: 70,
    splatterRadius: 60,
  },
  "moving grain stamps": {
    spacing: 25,
    size: 20,
    texture: "grain",
    grainMode: "moving",
    grainMovement: 30,
    grainRotation: 40,
    grainDepthJitter: 50,
    grainBrightness: 20,
    grainContrast: -10,
  },
  "continuous moving grain (pencil-like)": {
    spacing: 0,
    size: 12,
    texture: "grain",
    grainMode: "moving",
    pressureOpacitySensitivity: false,
    grainInvert: true,
  },
  "texturized grain": {
    spacing: 30,
    size: 20,
    texture: "grain",
    grainMode: "texturized",
    grainDepth: 70,
  },
  "blending with luminance and colour pressure": {
    spacing: 15,
    size: 14,
    renderMode: "intense-blending",
    luminanceBlending: true,
    colorPressureHue: 40,
    colorPressureBrightness: -30,
    pressureRoundness: 60,
    taperInput: "pressure",
    color: "#cc5511",
  },
};

function nativeStroke(settings, pointsPerFrame, files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "qm-brush-"));
  try {
    fs.writeFileSync(path.join(dir, "def.json"), JSON.stringify(settings));
    fs.writeFileSync(path.join(dir, "points.json"), JSON.stringify(points));
    const args = [
      "brush-stroke",
      path.join(dir, "def.json"),
      "--points",
      path.join(dir, "points.json"),
    ];
    args.push(
      "--width",
      String(width),
      "--height",
      String(height),
      "--seed",
      "4242",
    );
    if (pointsPerFrame) args.push("--frames", String(pointsPerFrame));
    for (const [flag, image] of Object.entries(files)) {
      const file = path.join(dir, `${flag.slice(2)}.png`);
      fs.writeFileSync(
        file,
        core.rasterEncodePng(image.width, image.height, image.pixels),
      );
      args.push(flag, file);
    }
    args.push("-o", path.join(dir, "out.png"));
    execFileSync(cli, args);
    return new Uint8Array(fs.readFileSync(path.join(dir, "out.png")));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function same(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
  return true;
}

test("native and wasm strokes are byte-identical for every mode, tip and grain kind", () => {
  assert.ok(
    fs.existsSync(cli),
    `build the native tree first: ${cli} is missing`,
  );
  const stamp = stampImage();
  for (const [name, settings] of Object.entries(brushes)) {
    const files = settings.tipShape === "image" ? { "--stamp": stamp } : {};
    for (const perFrame of [0, 6]) {
      const wasm = core.brushRenderStrokePng(
        JSON.stringify(settings),
        JSON.stringify(points),
        width,
        height,
        4242,
        perFrame,
        files["--stamp"] ?? null,
        null,
      );
      const native = nativeStroke(settings, perFrame, files);
      const decoded = core.rasterDecodeImage(wasm);
      const painted = decoded.pixels.filter(
        (v, i) => i % 4 === 3 && v > 0,
      ).length;
      assert.ok(
        painted > 200,
        `${name} (${perFrame}) draws something (${painted})`,
      );
      assert.ok(
        same(wasm, native),
        `${name} (frames of ${perFrame}) differs between the builds`,
      );
    }
  }
});

test("a grain photo is drawn the same in both builds", () => {
  const grain = grainImage();
  const settings = brushes["moving grain stamps"];
  const wasm = core.brushRenderStrokePng(
    JSON.stringify(settings),
    JSON.stringify(points),
    width,
    height,
    7,
    0,
    null,
    grain,
  );
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "qm-brush-"));
  try {
    fs.writeFileSync(path.join(dir, "def.json"), JSON.stringify(settings));
    fs.writeFileSync(path.join(dir, "points.json"), JSON.stringify(points));
    fs.writeFileSync(
      path.join(dir, "grain.png"),
      core.rasterEncodePng(grain.width, grain.height, grain.pixels),
    );
    execFileSync(cli, [
      "brush-stroke",
      path.join(dir, "def.json"),
      "--points",
      path.join(dir, "points.json"),
      "--width",
      String(width),
      "--height",
      String(height),
      "--seed",
      "7",
      "--grain",
      path.join(dir, "grain.png"),
      "-o",
      path.join(dir, "out.png"),
    ]);
    assert.ok(
      same(wasm, new Uint8Array(fs.readFileSync(path.join(dir, "out.png")))),
    );
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test("definitions normalise and resolve in the page as natively", () => {
  const normalized = JSON.parse(
    core.brushNormalizeDefinition('{"stampRows":3,"zz":[1]}'),
  );
  assert.equal(normalized.stampCount, 3);
  assert.equal(normalized.stampRows, 1);
  assert.deepEqual(normalized.zz, [1]);
  assert.equal(Object.keys(normalized)[0], "tipShape");
  const resolved = JSON.parse(
    core.brushResolveStrokeSettings(
      '{"minSize":20,"maxSize":50}',
      255,
      0,
      16,
      0,
      150,
      0,
      150,
      "pen",
    ),
  );
  assert.equal(resolved.size, 75);
  assert.equal(resolved.opacity, 1);
  assert.equal(resolved.color, "#ff0010");
  assert.equal(resolved.hardness, 100);
  assert.equal(
    core.brushMapToolbarSize(1, '{"minSize":20,"maxSize":50}', 1, 150),
    30,
  );
  const state = JSON.parse(
    core.brushCreateStrokeState('{"strokeColorHueJitter":10}', 0, 0, 99),
  );
  assert.equal(state.strokeSeed, 99);
  assert.ok(state.grainOffset.u >= 0 && state.strokeColorSeed.seedX >= 0);
  const pts = JSON.parse(
    core.brushAppendPoint(
      '[{"x":0,"y":0,"pressure":1,"time":0}]',
      '{"x":3,"y":4,"time":10}',
      "{}",
    ),
  );
  assert.equal(pts[1].arcLength, 5);
  assert.equal(pts[1].strokeProgress, 1);
  const bounds = core.brushStrokeBounds(JSON.stringify(pts), '{"size":10}', 0);
  assert.ok(bounds.width > 10 && bounds.left < -5);
});

test("stamp pictures: reading, turning, seamless tiles and their errors", () => {
  assert.equal(core.brushIsStampImageFile("A.TIFF"), true);
  assert.equal(core.brushIsStampImageFile("a.gif"), false);
  assert.throws(() => core.brushReadStampImage("a.gif", new Uint8Array([1])), {
    message: "Use a PNG, JPG, or TIF stamp image.",
  });
  assert.throws(() => core.brushReadStampImage("a.tif", new Uint8Array([1])), {
    message: "TIF stamp images must be decoded in the browser.",
  });
  assert.throws(() => core.brushLoadImage("data:image/png;base64,AAAA"), {
    message: "Failed to load stamp image.",
  });
  const pixels = new Uint8Array(200 * 100 * 4).fill(255);
  const png = core.rasterEncodePng(200, 100, pixels);
  const url = core.brushReadStampImage("wide.png", png);
  const turned = core.brushLoadImage(core.brushRotateStampImage(url));
  assert.equal(turned.width, 200);
  assert.equal(turned.pixels[(50 * 200 + 10) * 4 + 3], 0);
  assert.equal(turned.pixels[(50 * 200 + 100) * 4 + 3], 255);
  const photo = core.rasterEncodePng(
    40,
    40,
    new Uint8Array(40 * 40 * 4).fill(128),
  );
  const tile = core.brushLoadImage(
    core.brushMakeSeamlessTexture(
      core.brushReadStampImage("p.png", photo),
      '{"scale":25}',
    ),
  );
  assert.equal(tile.width, 10);
  const preview = core.brushRenderPreview('{"spacing":5}', null, null);
  assert.equal(preview.width, 280);
  assert.equal(preview.height, 40);
});
