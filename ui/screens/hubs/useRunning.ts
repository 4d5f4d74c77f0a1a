// Which action runs on which item, so its button shows the running label and the item's other
// buttons wait.
import { useCallback, useState } from 'react';

export interface Running {
  /** The action running on the item, or null. */
  of: (itemId: string) => string | null;
  run: (itemId: string, action: string, work: () => Promise<void>) => Promise<void>;
}

export function useRunning(): Running {
  const [running, setRunning] = useState<Readonly<Record<string, string>>>({});
  const run = useCallback(async (itemId: string, action: string, work: () => Promise<void>) => {
    setRunning((current) => ({ ...current, [itemId]: action }));
    try {
      await work();
    } finally {
      setRunning((current) =>
        Object.fromEntries(Object.entries(current).filter(([id]) => id !== itemId)),
      );
    }
  }, []);
  return { of: (itemId) => running[itemId] ?? null, run };
}
