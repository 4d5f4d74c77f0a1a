import { participantColor } from './participantLook';

export interface RemoteCursor {
  userId: string;
  displayName: string;
  color: string;
  x: number;
  y: number;
}

export const CURSOR_SEND_DELAY_MS = 32;
export const CURSOR_SWEEP_MS = 2_000;
export const CURSOR_TIMEOUT_MS = 5_000;

/** Remote cursors with the time each was last heard of; stale ones go on `sweep`. */
export class RemoteCursorTable {
  private readonly cursors = new Map<string, { cursor: RemoteCursor; heardAt: number }>();

  constructor(private readonly now: () => number = Date.now) {}

  put(cursor: RemoteCursor): void {
    this.cursors.set(cursor.userId, { cursor, heardAt: this.now() });
  }

  drop(userId: string): void {
    this.cursors.delete(userId);
  }

  clear(): void {
    this.cursors.clear();
  }

  /** Removes cursors not heard of for the time-out; answers whether any went. */
  sweep(): boolean {
    const limit = this.now() - CURSOR_TIMEOUT_MS;
    let removed = false;
    for (const [userId, entry] of this.cursors) {
      if (entry.heardAt <= limit) {
        this.cursors.delete(userId);
        removed = true;
      }
    }
    return removed;
  }

  list(): RemoteCursor[] {
    return [...this.cursors.values()].map((entry) => entry.cursor);
  }
}

/** A remote cursor from a presence entry, or null when it carries none or is this user's. */
export function cursorFromPresence(
  key: string,
  entry: Record<string, unknown>,
  currentUserId: string,
): RemoteCursor | null {
  const cursor = entry.cursor as { x?: unknown; y?: unknown } | undefined;
  if (!cursor || typeof cursor.x !== 'number' || typeof cursor.y !== 'number') return null;
  const userId = typeof entry.userId === 'string' ? entry.userId : key;
  if (userId === currentUserId) return null;
  return {
    userId,
    displayName: typeof entry.displayName === 'string' ? entry.displayName : 'Guest',
    color: typeof entry.color === 'string' ? entry.color : participantColor(userId),
    x: cursor.x,
    y: cursor.y,
  };
}

/** Sends the latest of a burst of positions once, 32 ms after the first of them. */
export class CursorThrottle {
  private latest: { x: number; y: number } | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly send: (x: number, y: number) => void) {}

  track(x: number, y: number): void {
    this.latest = { x, y };
    if (this.timer !== null) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      if (this.latest) this.send(this.latest.x, this.latest.y);
    }, CURSOR_SEND_DELAY_MS);
  }

  stop(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}
