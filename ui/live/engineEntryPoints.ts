import type { CollabStrokeEvent, CollabStrokePayload, FillApplyPayload } from '../engine/coreTypes';
import type { LiveEventGroup, LiveEventHandler } from './liveEvents';

/** The engine's ways of applying the others' events; an engine may lack some of them yet. */
export interface CollabEngine {
  applyCollabStroke?(event: CollabStrokeEvent, payload: CollabStrokePayload): void;
  applyCollabFill?(payload: FillApplyPayload): void;
}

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
