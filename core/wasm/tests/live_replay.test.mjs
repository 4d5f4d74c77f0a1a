// The live-session harness in the wasm build gives the command line's results.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { core, root } from "./support/loadCore.mjs";

const cli = path.join(root, "build/bin/quillmoth-cli");

const stroke = (participant, tool, from, to) => [
  { participant, op: "setTool", tool },
  { participant, op: "beginStroke", x: from[0], y: from[1] },
  {
    participant,
    op: "addStrokePoints",
    points: [{ x: to[0], y: to[1], time: 4 }],
  },
  { participant, op: "endStroke" },
];

const script = [
  ...stroke(0, "pen", [10, 10], [80, 50]),
  ...stroke(1, "eraser", [10, 40], [80, 10]),
  { participant: 2, op: "addLayer" },
  ...stroke(2, "pencil", [20, 20], [60, 30]),
]
  .map((line) => JSON.stringify(line))
  .join("\n");

test("runs report as the native harness does, run for run", () => {
  const settings = {
    participants: 3,
    seed: 11,
    runs: 6,
    width: 96,
    height: 64,
  };
  const results = core.runLiveReplay(script, settings);
  assert.equal(results.length, 6);
  const file = path.join(
    fs.mkdtempSync(path.join(os.tmpdir(), "live-replay-")),
    "script.jsonl",
  );
  fs.writeFileSync(file, script);
  const native = execFileSync(
    cli,
    [
      "live-replay",
      file,
      "--participants",
      "3",
      "--seed",
      "11",
      "--runs",
      "6",
      "--width",
      "96",
      "--height",
      "64",
    ],
    { encoding: "utf8" },
  );
  const lines = results.map(
    (r, i) =>
      `run ${i + 1}: ${r.identical ? "identical" : "differs"}, ${r.differingPixels} differing pixels`,
  );
  assert.equal(native, lines.join("\n") + "\n");
});

test("a bad line is refused with its number", () => {
  assert.throws(
    () =>
      core.runLiveReplay('{"participant":5,"op":"addLayer"}', {
        participants: 2,
      }),
    /line 1: "participant" must be a number below 2/,
  );
});

test("overlapping strokes of three participants settle alike in every run", () => {
  const overlapping = fs.readFileSync(
    path.join(root, "core/engine/tests/live_overlapping_strokes.jsonl"),
    "utf8",
  );
  const results = core.runLiveReplay(overlapping, {
    participants: 3,
    seed: 4,
    runs: 200,
    width: 128,
    height: 96,
  });
  assert.equal(results.length, 200);
  const diverging = results
    .map((r, i) => ({ run: i + 1, ...r }))
    .filter((r) => !r.identical || r.differingPixels !== 0);
  assert.deepEqual(diverging, []);
});
