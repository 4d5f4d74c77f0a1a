// Screen sizes of the on-canvas controls; the narrow set serves windows at most 767 pixels wide.
import { useEffect, useState } from 'react';

export interface ControlSizes {
  handle: number;
  handleBorder: number;
  knob: number;
  knobTop: number;
  stemTop: number;
  stemHeight: number;
  labelTop: number;
  radiusHandle: number;
  barGap: number;
}

export const NORMAL_SIZES: ControlSizes = {
  handle: 10,
  handleBorder: 1.5,
  knob: 12,
  knobTop: -36,
  stemTop: -24,
  stemHeight: 20,
  labelTop: -56,
  radiusHandle: 8,
  barGap: 8,
};

export const NARROW_SIZES: ControlSizes = {
  handle: 18,
  handleBorder: 2,
  knob: 20,
  knobTop: -44,
  stemTop: -26,
  stemHeight: 22,
  labelTop: -68,
  radiusHandle: 12,
  barGap: 10,
};

export const NARROW_QUERY = '(max-width: 767px)';

/** Whether the window is narrow, following resizes. */
export function useNarrowWindow(): boolean {
  const [narrow, setNarrow] = useState(() => window.matchMedia(NARROW_QUERY).matches);
  useEffect(() => {
    const query = window.matchMedia(NARROW_QUERY);
    const update = () => setNarrow(query.matches);
    query.addEventListener('change', update);
    update();
    return () => query.removeEventListener('change', update);
  }, []);
  return narrow;
}

/** The selection blue of outlines and handles. */
export const SELECTION_BLUE = '#3b82f6';
/** Canvas guides are pink, element guides blue. */
export const CANVAS_GUIDE_PINK = '#ec4899';
