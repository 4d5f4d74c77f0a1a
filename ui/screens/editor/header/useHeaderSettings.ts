import { useCallback, useEffect, useState } from 'react';
import {
  defaultStorage,
  readGridSize,
  readShowGrid,
  readStabilize,
  writeGridSize,
  writeShowGrid,
  writeStabilize,
  type PreferenceStorage,
} from '../../shell/preferences';
import { clampStabilize, GRID_SIZE_MAX, GRID_SIZE_MIN } from './headerRules';

interface Stabilizable {
  setStabilizeAmount(value: number): void;
}

/**
 * The stabiliser amount from "global:stabilize": applied to the engine when it appears and on
 * every change, and stored.
 */
export function useStabilizeSetting(
  engine: Stabilizable | null,
  storage: PreferenceStorage | null = defaultStorage(),
): [number, (amount: number) => void] {
  const [amount, setAmount] = useState(() => readStabilize(storage));
  useEffect(() => {
    engine?.setStabilizeAmount(amount);
  }, [engine, amount]);
  const change = useCallback(
    (value: number) => {
      const clamped = clampStabilize(value);
      writeStabilize(clamped, storage);
      setAmount(clamped);
    },
    [storage],
  );
  return [amount, change];
}

export interface GridSetting {
  showGrid: boolean;
  setShowGrid: (show: boolean) => void;
  gridSize: number;
  setGridSize: (size: number) => void;
}

/** The grid's switch and spacing from "global:showGrid" and "global:gridSize", stored on change. */
export function useGridSetting(storage: PreferenceStorage | null = defaultStorage()): GridSetting {
  const [showGrid, setShow] = useState(() => readShowGrid(storage));
  const [gridSize, setSize] = useState(() => readGridSize(storage));
  const setShowGrid = useCallback(
    (show: boolean) => {
      writeShowGrid(show, storage);
      setShow(show);
    },
    [storage],
  );
  const setGridSize = useCallback(
    (size: number) => {
      const clamped = Math.min(GRID_SIZE_MAX, Math.max(GRID_SIZE_MIN, Math.round(size)));
      writeGridSize(clamped, storage);
      setSize(clamped);
    },
    [storage],
  );
  return { showGrid, setShowGrid, gridSize, setGridSize };
}
