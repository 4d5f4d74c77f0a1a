// A 2,000-point stroke drawn by the WebAssembly build in Node and by the native build
// (quillmoth-cli brush-stroke), in full and frame by frame at 16 new points: the same job end to
// end (reading the points, drawing, encoding the PNG), so the ratio compares the two builds.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { core, root } from "../tests/support/loadCore.mjs";

const cli = path.join(root, "build/bin/quillmoth-cli");

const points = Array.from({ length: 2000 }, (_, i) => {
  const t = i / 1999;
  return {
    x: 60 + t * 900,
    y: 512 + 300 * Math.sin(t * 12),
    pressure: 0.4 + 0.5 * Math.abs(Math.sin(t * 7)),
    time: i * 4,
  };
});

const brushes = {
  "dab mode": {
    spacing: 15,
    size: 24,
    hardness: 70,
    jitter: 10,
    color: "#224466",
  },
  "moving grain": {
    spacing: 15,
    size: 24,
    texture: "grain",
    grainMode: "moving",
    grainMovement: 60,
    color: "#224466",
  },
};

function best(run, times = 3) {
  let fastest = Infinity;
  for (let i = 0; i < times; i += 1) {
    const start = process.hrtime.bigint();
    run();
    fastest = Math.min(fastest, Number(process.hrtime.bigint() - start) / 1e6);
  }
  return fastest;
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), "qm-brush-bench-"));
try {
  const pointsFile = path.join(dir, "points.json");
  fs.writeFileSync(pointsFile, JSON.stringify(points));
  // The cost of starting the program and reading the job, taken off the native times.
  const emptyFile = path.join(dir, "empty.json");
  fs.writeFileSync(emptyFile, "[]");
  fs.writeFileSync(path.join(dir, "def0.json"), "{}");
  const startup = best(() =>
    execFileSync(cli, [
      "brush-stroke",
      path.join(dir, "def0.json"),
      "--points",
      emptyFile,
      "--width",
      "1024",
      "--height",
      "1024",
      "-o",
      path.join(dir, "o.png"),
    ]),
  );
  for (const [name, settings] of Object.entries(brushes)) {
    const def = path.join(dir, "def.json");
    fs.writeFileSync(def, JSON.stringify(settings));
    for (const perFrame of [0, 16]) {
      const wasm = best(() =>
        core.brushRenderStrokePng(
          JSON.stringify(settings),
          JSON.stringify(points),
          1024,
          1024,
          3,
          perFrame,
          null,
          null,
        ),
      );
      const args = [
        "brush-stroke",
        def,
        "--points",
        pointsFile,
        "--width",
        "1024",
        "--height",
        "1024",
        "--seed",
        "3",
        "-o",
        path.join(dir, "o.png"),
      ];
      if (perFrame) args.push("--frames", String(perFrame));
      const native = Math.max(
        0.001,
        best(() => execFileSync(cli, args)) - startup,
      );
      const label = perFrame ? `frames of ${perFrame} points` : "full render";
      const frames = perFrame ? Math.ceil(points.length / perFrame) : 1;
      console.log(
        `${name}, ${label}: wasm ${wasm.toFixed(1)} ms, native ${native.toFixed(1)} ms` +
          (perFrame
            ? ` (per frame: wasm ${(wasm / frames).toFixed(3)} ms, native ${(native / frames).toFixed(3)} ms)`
            : ""),
      );
      console.log(
        `${name}, ${label}: wasm / native = ${(wasm / native).toFixed(2)}x`,
      );
    }
  }
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
