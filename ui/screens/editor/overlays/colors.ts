// Record colours are "rgb(r,g,b)"; colour inputs speak "#rrggbb".

const HEX = /^#[0-9a-f]{6}$/i;
const RGB = /^rgb\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*\)$/i;

const channel = (v: number) => Math.min(255, Math.max(0, Math.round(v)));
const hex2 = (v: number) => channel(v).toString(16).padStart(2, '0');

/** "#rrggbb" of a record colour ("rgb(…)" or "#rrggbb"); black when it cannot be read. */
export function recordColorToHex(color: string): string {
  const trimmed = color.trim();
  if (HEX.test(trimmed)) return trimmed.toLowerCase();
  const match = RGB.exec(trimmed);
  if (!match) return '#000000';
  return `#${hex2(Number(match[1]))}${hex2(Number(match[2]))}${hex2(Number(match[3]))}`;
}

/** "rgb(r,g,b)" of "#rrggbb"; null for anything else. */
export function hexToRecordColor(hex: string): string | null {
  if (!HEX.test(hex)) return null;
  const value = Number.parseInt(hex.slice(1), 16);
  return `rgb(${(value >> 16) & 255},${(value >> 8) & 255},${value & 255})`;
}
