/** The groups live events are routed by; each group has at most one entry point in the editor. */
export type LiveEventGroup = 'stroke' | 'fill' | 'text' | 'shape' | 'layer' | 'history';

const HISTORY_EVENTS = new Set([
  'stroke:undo',
  'stroke:redo',
  'canvas:clear',
  'canvas:undo-clear',
  'layer:undo',
  'layer:redo',
  'layer:delete:undo',
  'layer:delete:redo',
]);
const GROUP_EVENTS: Record<Exclude<LiveEventGroup, 'history'>, readonly string[]> = {
  stroke: ['stroke:begin', 'stroke:points', 'stroke:end', 'stroke:cancel'],
  fill: ['fill:apply'],
  text: ['text:upsert', 'text:delete'],
  shape: ['shape:upsert', 'shape:delete'],
  layer: [
    'layer:pixels',
    'layer:add',
    'layer:delete',
    'layer:update',
    'layer:reorder',
    'layer:restore',
  ],
};

/** The group of a live event, or null for events that are not drawing events. */
export function liveEventGroup(event: string): LiveEventGroup | null {
  if (HISTORY_EVENTS.has(event)) return 'history';
  for (const [group, events] of Object.entries(GROUP_EVENTS)) {
    if (events.includes(event)) return group as LiveEventGroup;
  }
  return null;
}

/** Every drawing event name, for subscribing to them one by one. */
export const DRAWING_EVENTS: readonly string[] = [
  ...Object.values(GROUP_EVENTS).flat(),
  ...HISTORY_EVENTS,
];

export type LiveEventHandler = (event: string, payload: Record<string, unknown>) => void;

/** The registered handlers of each group; a group without one drops its events. */
export class LiveEventRouter {
  private readonly handlers = new Map<LiveEventGroup, Set<LiveEventHandler>>();

  register(group: LiveEventGroup, handler: LiveEventHandler): () => void {
    const set = this.handlers.get(group) ?? new Set<LiveEventHandler>();
    set.add(handler);
    this.handlers.set(group, set);
    return () => set.delete(handler);
  }

  /** Hands the event to its group's handlers; answers whether any took it. */
  route(event: string, payload: Record<string, unknown>): boolean {
    const group = liveEventGroup(event);
    const set = group === null ? undefined : this.handlers.get(group);
    if (!set || set.size === 0) return false;
    for (const handler of [...set]) {
      // Events come from other clients: one the engine refuses must not stop the ones after it.
      try {
        handler(event, payload);
      } catch {
        // dropped
      }
    }
    return true;
  }
}
