// A list loaded now and again on a window event; only the newest request's answer is kept, and
// nothing is kept after the screen closed.
import { useEffect, useState } from 'react';

export function useLatestList<T>(
  enabled: boolean,
  load: () => Promise<T[]>,
  reloadEvent: string,
): { list: T[]; loading: boolean } {
  const [list, setList] = useState<T[]>([]);
  const [loading, setLoading] = useState(enabled);

  useEffect(() => {
    if (!enabled) {
      setLoading(false);
      return undefined;
    }
    let latest = 0;
    let open = true;
    const reload = () => {
      const request = ++latest;
      setLoading(true);
      load()
        .catch((): T[] => [])
        .then((items) => {
          if (!open || request !== latest) return;
          setList(items);
          setLoading(false);
        });
    };
    reload();
    window.addEventListener(reloadEvent, reload);
    return () => {
      open = false;
      window.removeEventListener(reloadEvent, reload);
    };
  }, [enabled, load, reloadEvent]);

  return { list, loading };
}
