// Other participants' text, shape, layer and history events through the page's binding.
import { test } from "node:test";
import assert from "node:assert/strict";
import { quietEngine } from "./support/quietEngine.mjs";

function receiver() {
  const engine = quietEngine(32, 24, 5);
  engine.collabUserId = "me";
  const sent = [];
  engine.collabBroadcast = (event, payload) => sent.push(event);
  let dirty = 0;
  engine.onDirty = () => dirty++;
  return { engine, sent, dirty: () => dirty };
}

const ids = (engine) => engine.layers.map((l) => l.id);
const text = (layerId, content) => ({
  userId: "peer",
  layerId,
  content,
  x: 4,
  y: 8,
  fontSize: 12,
  color: "rgb(1,2,3)",
  userFontId: null,
  bold: false,
  italic: false,
  opacity: 90,
  layerName: content,
});

test("each event group changes the stack as its rules say, and nothing goes on the history", () => {
  const cases = [
    [
      "text upsert goes on top",
      [["applyCollabText", "text:upsert", text("layer-t", "Hi")]],
      ["layer-1", "layer-a", "layer-t"],
    ],
    [
      "shape upsert goes on top",
      [
        [
          "applyCollabShape",
          "shape:upsert",
          {
            userId: "peer",
            layerId: "layer-s",
            shape: { type: "ellipse", x1: 1, y1: 1, x2: 20, y2: 20 },
            opacity: 100,
            layerName: "Ellipse",
          },
        ],
      ],
      ["layer-1", "layer-a", "layer-s"],
    ],
    [
      "layer add at an index",
      [
        [
          "applyCollabLayer",
          "layer:add",
          {
            userId: "peer",
            layerId: "layer-n",
            name: "N",
            visible: true,
            opacity: 100,
            index: 0,
          },
        ],
      ],
      ["layer-n", "layer-1", "layer-a"],
    ],
    [
      "duplicate add",
      [
        [
          "applyCollabLayer",
          "layer:add",
          { userId: "peer", layerId: "layer-a", index: 0 },
        ],
      ],
      ["layer-1", "layer-a"],
    ],
    [
      "complete reorder",
      [
        [
          "applyCollabLayer",
          "layer:reorder",
          { userId: "peer", order: ["layer-a", "layer-1"] },
        ],
      ],
      ["layer-a", "layer-1"],
    ],
    [
      "incomplete reorder",
      [
        [
          "applyCollabLayer",
          "layer:reorder",
          { userId: "peer", order: ["layer-a"] },
        ],
      ],
      ["layer-1", "layer-a"],
    ],
    [
      "delete and its undo",
      [
        [
          "applyCollabLayer",
          "layer:delete",
          { userId: "peer", layerId: "layer-1" },
        ],
        [
          "applyCollabHistory",
          "layer:delete:undo",
          { userId: "peer", layerId: "layer-1", index: 5 },
        ],
      ],
      ["layer-a", "layer-1"],
    ],
    [
      "clear then undo-clear twice",
      [
        ["applyCollabHistory", "canvas:clear", { userId: "peer" }],
        ["applyCollabHistory", "canvas:undo-clear", { userId: "peer" }],
        ["applyCollabHistory", "canvas:undo-clear", { userId: "peer" }],
      ],
      ["layer-1", "layer-a"],
    ],
    [
      "own user id",
      [
        ["applyCollabHistory", "canvas:clear", { userId: "me" }],
        [
          "applyCollabLayer",
          "layer:delete",
          { userId: "me", layerId: "layer-a" },
        ],
      ],
      ["layer-1", "layer-a"],
    ],
  ];
  for (const [name, events, expected] of cases) {
    const { engine, sent } = receiver();
    engine.applyCollabLayer("layer:add", {
      userId: "peer",
      layerId: "layer-a",
      index: 9,
    });
    for (const [method, event, payload] of events)
      engine[method](event, payload);
    assert.deepEqual(ids(engine), expected, name);
    assert.equal(engine.historyDepth, 0, name);
    assert.deepEqual(sent, [], name);
    engine.delete();
  }
});

test("hostile payloads leave the document as it was", () => {
  let deep = 1;
  for (let i = 0; i < 200; i++) deep = [deep];
  const cases = [
    [
      "applyCollabText",
      "text:upsert",
      { ...text("layer-t", "x"), fontSize: 1e12 },
    ],
    ["applyCollabText", "text:upsert", { ...text("layer-t", "x"), x: "far" }],
    [
      "applyCollabText",
      "text:upsert",
      { ...text("layer-t", "x"), content: "a".repeat(200000) },
    ],
    [
      "applyCollabShape",
      "shape:upsert",
      {
        userId: "peer",
        layerId: "layer-s",
        shape: { type: "rect", x1: 0, y1: 0, x2: 1e300, y2: 4 },
      },
    ],
    [
      "applyCollabLayer",
      "layer:add",
      { userId: "peer", layerId: "layer-n", opacity: "full" },
    ],
    [
      "applyCollabLayer",
      "layer:update",
      { userId: "peer", layerId: "layer-1", name: ["nested"] },
    ],
    [
      "applyCollabLayer",
      "layer:pixels",
      {
        userId: "peer",
        layerId: "layer-1",
        pixelsDataUrl: "data:image/png;base64,iVBORw0KGgo=",
      },
    ],
    [
      "applyCollabLayer",
      "layer:reorder",
      { userId: "peer", order: [["layer-1"]] },
    ],
    [
      "applyCollabHistory",
      "stroke:undo",
      { userId: "peer", strokeId: "not-a-known-stroke" },
    ],
    [
      "applyCollabHistory",
      "layer:undo",
      { userId: "peer", layerId: "layer-1", pixelsDataUrl: 12 },
    ],
  ];
  for (const [method, event, payload] of cases) {
    const { engine } = receiver();
    const before = engine.serializeDocument();
    engine[method](event, payload);
    assert.equal(engine.serializeDocument(), before, `${method} ${event}`);
    engine.delete();
  }
  // A payload nested beyond the reader's depth is refused before it reaches the engine.
  const { engine } = receiver();
  const before = engine.serializeDocument();
  assert.throws(
    () =>
      engine.applyCollabLayer("layer:update", {
        userId: "peer",
        layerId: "layer-1",
        deep,
      }),
    Error,
  );
  assert.equal(engine.serializeDocument(), before);
  engine.delete();
});

test("a whole-layer picture replaces the layer and reports the change", () => {
  const sender = quietEngine(32, 24, 5);
  sender.tool = "pen";
  sender.beginStroke(2, 2, 1, 0, "mouse");
  sender.addStrokePoints(new Float64Array([30, 20, 1, 1]));
  sender.endStroke();
  const picture = sender.layerPixelsDataUrl("layer-1");
  const { engine, dirty } = receiver();
  engine.applyCollabLayer("layer:pixels", {
    userId: "peer",
    layerId: "layer-1",
    pixelsDataUrl: picture,
  });
  assert.deepEqual(
    Array.from(engine.layerPixels("layer-1")),
    Array.from(sender.layerPixels("layer-1")),
  );
  assert.equal(dirty(), 1);
  sender.delete();
  engine.delete();
});
