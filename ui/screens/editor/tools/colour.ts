// Colour conversions of the toolbar: hex text, engine RGB triples and the picker's HSV. The picker
// keeps no colour of its own, so these run on every render and must be exact round trips.
import type { Rgb } from '../../../engine';

/** Hue 0..359 (whole degrees), saturation and brightness 0..100 (whole percent). */
export interface Hsv {
  h: number;
  s: number;
  v: number;
}

const FULL_HEX = /^#[0-9a-fA-F]{6}$/;

/** Whether the text is "#" and six hexadecimal digits. */
export const isFullHex = (text: string): boolean => FULL_HEX.test(text);

/** The colour as engine channels; black for text that is not a full hex colour. */
export function hexToRgb(hex: string): Rgb {
  if (!isFullHex(hex)) return [0, 0, 0];
  const value = Number.parseInt(hex.slice(1), 16);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

const channel = (value: number): string =>
  Math.round(Math.min(255, Math.max(0, value)))
    .toString(16)
    .padStart(2, '0');

/** Lower-case "#rrggbb". */
export const rgbToHex = ([r, g, b]: Rgb): string => `#${channel(r)}${channel(g)}${channel(b)}`;

/** Standard HSV, rounded as the picker shows it; a grey reads hue 0. */
export function rgbToHsv([r, g, b]: Rgb): Hsv {
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const delta = max - min;
  let hue = 0;
  if (delta > 0) {
    if (max === r) hue = ((g - b) / delta) % 6;
    else if (max === g) hue = (b - r) / delta + 2;
    else hue = (r - g) / delta + 4;
    hue *= 60;
    if (hue < 0) hue += 360;
  }
  const h = Math.round(hue) % 360;
  const s = max === 0 ? 0 : Math.round((delta / max) * 100);
  const v = Math.round((max / 255) * 100);
  return { h, s, v };
}

/** HSV (hue in degrees, the others in percent; each clamped) to channels 0..255. */
export function hsvToRgb({ h, s, v }: Hsv): Rgb {
  const hue = (((h % 360) + 360) % 360) / 60;
  const sat = Math.min(100, Math.max(0, s)) / 100;
  const val = Math.min(100, Math.max(0, v)) / 100;
  const chroma = val * sat;
  const x = chroma * (1 - Math.abs((hue % 2) - 1));
  const m = val - chroma;
  const sector = Math.floor(hue) % 6;
  const table: [number, number, number][] = [
    [chroma, x, 0],
    [x, chroma, 0],
    [0, chroma, x],
    [0, x, chroma],
    [x, 0, chroma],
    [chroma, 0, x],
  ];
  const [r, g, b] = table[sector] ?? [0, 0, 0];
  return [Math.round((r + m) * 255), Math.round((g + m) * 255), Math.round((b + m) * 255)];
}

export const hexToHsv = (hex: string): Hsv => rgbToHsv(hexToRgb(hex));
export const hsvToHex = (hsv: Hsv): string => rgbToHex(hsvToRgb(hsv));

/** What the hex field keeps of typed text: upper case, at most 7 characters. */
export const hexFieldText = (typed: string): string => typed.toUpperCase().slice(0, 7);

/** The colour a hex field's text applies, lower case, or null while it is incomplete. */
export const hexFieldColour = (text: string): string | null =>
  isFullHex(text) ? text.toLowerCase() : null;
