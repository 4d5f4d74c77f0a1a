export interface SizePreset {
  label: string;
  width: number;
  height: number;
  /** Text drawn inside the monitor icon, or the shape of the icon. */
  icon: 'HD' | 'FHD' | '4K' | 'square' | 'portrait' | 'landscape';
}

export const SIZE_PRESETS: readonly SizePreset[] = [
  { label: 'HD', width: 1280, height: 720, icon: 'HD' },
  { label: 'Full HD', width: 1920, height: 1080, icon: 'FHD' },
  { label: '4K', width: 3840, height: 2160, icon: '4K' },
  { label: 'Square', width: 1000, height: 1000, icon: 'square' },
  { label: 'A4 Portrait', width: 794, height: 1123, icon: 'portrait' },
  { label: 'A4 Landscape', width: 1123, height: 794, icon: 'landscape' },
];

export const MAX_CANVAS_SIDE = 10000;
export const MAX_REFERENCE_BYTES = 10485760;
export const REFERENCE_NOT_IMAGE = 'Choose a PNG, JPG, or other image file.';
export const REFERENCE_TOO_LARGE = 'Image must be 10 MB or smaller.';
export const REFERENCE_UNREADABLE = 'Could not load that image. Try another file.';

/** One custom side: an integer, the default when empty, unreadable or zero, clamped to the limits. */
export function customSide(text: string, fallback: number): number {
  const parsed = Number.parseInt(text, 10);
  if (!Number.isFinite(parsed) || parsed === 0) return fallback;
  return Math.min(MAX_CANVAS_SIDE, Math.max(1, parsed));
}

/** Why a reference file is refused, or null when it may be read. */
export function referenceFileProblem(file: { type: string; size: number }): string | null {
  if (!file.type.startsWith('image/')) return REFERENCE_NOT_IMAGE;
  if (file.size > MAX_REFERENCE_BYTES) return REFERENCE_TOO_LARGE;
  return null;
}
