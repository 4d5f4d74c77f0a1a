import { useSyncExternalStore } from 'react';
import type { LiveSessionController, LiveState } from '../../../live/liveSessionController';

/** The controller's state, re-read on every change it reports. */
export function useLiveState(controller: LiveSessionController): LiveState {
  return useSyncExternalStore(
    (changed) => controller.subscribe(changed),
    () => controller.snapshot,
  );
}
