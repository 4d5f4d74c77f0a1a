/** One local sketch file, as stored and as read and written by the native commands. */
export interface LocalSketchFile {
  id: string;
  title: string;
  width: number;
  height: number;
  /** ISO 8601 UTC with milliseconds, e.g. "2024-05-01T10:00:00.000Z". */
  updated_at: string;
  size_bytes: number;
  thumbnail: string | null;
  canvas_data: string | null;
}

/** One entry of the local sketch listing: the file without its content. */
export type LocalSketchMeta = Omit<LocalSketchFile, 'canvas_data'>;

/** The arguments of publishing a still of a local sketch. */
export interface PublishLocalStillArgs {
  localKey: string;
  title: string;
  width: number;
  height: number;
  snapshot: string;
  thumbnail: string;
  rotateToken: boolean;
  userId: string;
  updatedAt: string;
}
