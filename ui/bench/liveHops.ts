// Marks the hops of a live stroke in a page: when a socket frame carrying a stroke begin leaves
// it, when one arrives, and whether the display has drawn since it was last looked at. Installed
// before the page's own scripts, so that the listener on each socket runs before the client
// library's.
import type { Page } from 'playwright-core';

export type HopName = 'sent' | 'arrived';

export interface HopMark {
  hop: HopName;
  at: number;
}

declare global {
  interface Window {
    __liveHops?: HopMark[];
    /** Set by every draw call of a WebGL2 context; cleared by whoever reads the pixels. */
    __liveDrawn?: boolean;
  }
}

function installHopMarks(marker: string): void {
  const marks: HopMark[] = [];
  window.__liveHops = marks;
  const decoder = new TextDecoder();
  const carries = (data: unknown): boolean => {
    if (typeof data === 'string') return data.includes(marker);
    if (data instanceof ArrayBuffer || ArrayBuffer.isView(data)) {
      return decoder.decode(data).includes(marker);
    }
    return false;
  };
  const mark = (hop: HopName) =>
    marks.push({ hop, at: performance.timeOrigin + performance.now() });
  const NativeSocket = window.WebSocket;
  const nativeSend = NativeSocket.prototype.send;
  NativeSocket.prototype.send = function send(this: WebSocket, data) {
    if (carries(data)) mark('sent');
    nativeSend.call(this, data);
  };
  window.WebSocket = class extends NativeSocket {
    constructor(url: string | URL, protocols?: string | string[]) {
      super(url, protocols);
      this.addEventListener('message', (event: MessageEvent<unknown>) => {
        if (carries(event.data)) mark('arrived');
      });
    }
  };
  const gl = WebGL2RenderingContext.prototype;
  for (const name of ['drawArrays', 'drawElements', 'blitFramebuffer'] as const) {
    const draw = gl[name] as (...args: unknown[]) => void;
    Object.defineProperty(gl, name, {
      value(this: WebGL2RenderingContext, ...args: unknown[]) {
        window.__liveDrawn = true;
        draw.apply(this, args);
      },
    });
  }
}

/** Marks the stroke begins this page sends and receives from its next navigation on. */
export async function markHops(page: Page): Promise<void> {
  await page.addInitScript(installHopMarks, 'stroke:begin');
}

/** The last mark of one hop, or NaN when there is none. */
export async function lastHop(page: Page, hop: HopName): Promise<number> {
  return page.evaluate(
    (name) => (window.__liveHops ?? []).filter((m) => m.hop === name).at(-1)?.at ?? NaN,
    hop,
  );
}
