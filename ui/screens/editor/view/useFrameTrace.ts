import { useEffect, useState } from 'react';
import { frameTraceFromSetting, offerFrameTrace, type FrameTrace } from './frameTrace';

function localSettings(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

/** The editor's frame trace while the screen is open, or null when tracing is off. */
export function useFrameTrace(): FrameTrace | null {
  const [trace] = useState(() => frameTraceFromSetting(localSettings()));
  useEffect(() => (trace ? offerFrameTrace(trace) : undefined), [trace]);
  return trace;
}
