/** The image placed on a new canvas as a reference layer. */
export interface LaunchReference {
  imageDataUrl: string;
  imageWidth: number;
  imageHeight: number;
}

/** A joined live session, as the join answer gives it. */
export interface LaunchLiveSession {
  sessionId: string;
  sketchId: string;
  token: string;
  url: string;
  isHost: boolean;
  hostUserId: string;
  status: string;
}

import type { SketchStorage } from '../../shared/sketchStorage';

export type { SketchStorage };

/** Everything the editor screen needs to open one sketch. */
export interface SketchLaunch {
  width: number;
  height: number;
  /** Null for a sketch not yet saved; "local-" ids are sketches on this computer. */
  sketchId: string | null;
  title: string;
  canvasData: string | null;
  canvasKey: string | null;
  sizeBytes: number;
  storage: SketchStorage;
  reference?: LaunchReference;
  isCollabGuest?: boolean;
  liveToken?: string;
  initialLiveSession?: LaunchLiveSession;
  hostFonts?: readonly unknown[];
  hostBrushes?: readonly unknown[];
}

/**
 * Identifies the editor instance: a launch with the same key keeps the open editor, a different
 * key builds a fresh one.
 */
export function editorKey(launch: SketchLaunch): string {
  if (launch.liveToken) return `live-${launch.liveToken}`;
  if (launch.sketchId) return launch.sketchId;
  const kind = launch.reference ? 'ref' : 'blank';
  return `new-${launch.storage}-${launch.width}x${launch.height}-${kind}`;
}
