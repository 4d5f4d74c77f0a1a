import type { LiveSessionController } from '../../../live/liveSessionController';

export const CLOSE_DELAY_MS = 100;

/**
 * Closes the controller of an editor that went away, 100 ms later: when the editor started a
 * newer controller meanwhile (a remount), that one carries the session on, so this one leaves
 * the host's session running.
 */
export function closeLater(
  controller: Pick<LiveSessionController, 'dispose'>,
  generation: { current: number },
): void {
  const mine = generation.current;
  setTimeout(() => controller.dispose(generation.current === mine), CLOSE_DELAY_MS);
}
