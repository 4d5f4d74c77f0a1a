import { useEffect, useState } from 'react';
import { isDesktopHost, onWindowResized, readWindowState, type WindowState } from '../../bridge';

/** Maximised and full-screen state, read on appearance and after every resize; host only. */
export function useWindowState(): WindowState {
  const [state, setState] = useState<WindowState>({ maximized: false, fullscreen: false });
  useEffect(() => {
    if (!isDesktopHost()) return;
    let active = true;
    const refresh = () => {
      readWindowState()
        .then((next) => {
          if (active) setState(next);
        })
        .catch(() => undefined);
    };
    refresh();
    const stop = onWindowResized(refresh);
    return () => {
      active = false;
      stop();
    };
  }, []);
  return state;
}
