// A list loaded now and again on a window event; only the newest request's answer is kept, and
// nothing is kept after the screen closed.
import { useEffect, useState } from 'react';

export function useLatestList<T>(
  enabled: boolean,
  load: () => Promise<T[]>,
  reloadEvent: string,
): { list: T[]; loading: boolean } {
  const [list, setList] = useState<T[]>([]);
  const [waiting, setWaiting] = useState(true);

  useEffect(() => {
    if (!enabled) return undefined;
    let latest = 0;
    let open = true;
    const request = () => {
      const mine = ++latest;
      load()
        .catch((): T[] => [])
        .then((items) => {
          if (!open || mine !== latest) return;
          setList(items);
          setWaiting(false);
        });
    };
    const reload = () => {
      setWaiting(true);
      request();
    };
    request();
    window.addEventListener(reloadEvent, reload);
    return () => {
      open = false;
      window.removeEventListener(reloadEvent, reload);
    };
  }, [enabled, load, reloadEvent]);

  return { list: enabled ? list : [], loading: enabled && waiting };
}
