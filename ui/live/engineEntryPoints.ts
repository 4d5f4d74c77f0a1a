import type {
  CollabHistoryEvent,
  CollabHistoryPayload,
  CollabLayerEvent,
  CollabLayerPayload,
  CollabShapeEvent,
  CollabShapePayload,
  CollabStrokeEvent,
  CollabStrokePayload,
  CollabTextEvent,
  CollabTextPayload,
  FillApplyPayload,
} from '../engine/coreTypes';
import type { LiveEventGroup, LiveEventHandler } from './liveEvents';

/** The engine's ways of applying the others' events; an engine may lack some of them yet. */
export interface CollabEngine {
  applyCollabStroke?(event: CollabStrokeEvent, payload: CollabStrokePayload): void;
  applyCollabFill?(payload: FillApplyPayload): void;
  applyCollabText?(event: CollabTextEvent, payload: CollabTextPayload): void;
  applyCollabShape?(event: CollabShapeEvent, payload: CollabShapePayload): void;
  applyCollabLayer?(event: CollabLayerEvent, payload: CollabLayerPayload): void;
  applyCollabHistory?(event: CollabHistoryEvent, payload: CollabHistoryPayload): void;
}

/** The groups whose entry point takes the event name and its payload as they arrive. */
const NAMED_ENTRY_POINTS = {
  text: 'applyCollabText',
  shape: 'applyCollabShape',
  layer: 'applyCollabLayer',
  history: 'applyCollabHistory',
} as const satisfies Partial<Record<LiveEventGroup, keyof CollabEngine>>;

export type EntryPoints = Partial<Record<LiveEventGroup, LiveEventHandler>>;

/**
 * The engine's entry point of each event group it can apply. A group the engine has no entry
 * point for is left out, so its events are dropped until the engine learns them.
 */
export function engineEntryPoints(engine: CollabEngine): EntryPoints {
  const points: EntryPoints = {};
  if (engine.applyCollabStroke) {
    const apply = engine.applyCollabStroke.bind(engine);
    points.stroke = (event, payload) =>
      apply(event as CollabStrokeEvent, payload as unknown as CollabStrokePayload);
  }
  if (engine.applyCollabFill) {
    const apply = engine.applyCollabFill.bind(engine);
    points.fill = (_event, payload) => apply(payload as unknown as FillApplyPayload);
  }
  for (const [group, name] of Object.entries(NAMED_ENTRY_POINTS)) {
    const method = engine[name];
    // The router hands over only this group's event names; the engine checks each payload.
    if (method)
      points[group as LiveEventGroup] = method.bind(engine) as unknown as LiveEventHandler;
  }
  return points;
}

/** Registers every entry point with `register`; answers the function that removes them all. */
export function registerEntryPoints(
  register: (group: LiveEventGroup, handler: LiveEventHandler) => () => void,
  points: EntryPoints,
): () => void {
  const removals = Object.entries(points).map(([group, handler]) =>
    register(group as LiveEventGroup, handler),
  );
  return () => removals.forEach((remove) => remove());
}
