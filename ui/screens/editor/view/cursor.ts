// Which pointer the canvas shows: a brush outline for the tools that paint (as a cursor image
// while it is small, as an element that follows the pointer when it is larger), else a plain one.
import type { Tool } from '../../../engine';

/** Largest cursor image the system shows reliably. */
const MAX_CURSOR_IMAGE = 128;

export interface CursorInput {
  tool: Tool;
  brushSize: number;
  zoom: number;
  liquifyOn: boolean;
  liquifySize: number;
  pathMode: boolean;
  selectionMode: 'rect' | 'lasso';
}

export type CanvasCursor =
  | { kind: 'plain'; css: 'default' | 'crosshair' | 'text' }
  | { kind: 'image'; diameter: number; css: string }
  | { kind: 'outline'; diameter: number };

const OUTLINE_TOOLS: ReadonlySet<Tool> = new Set(['pen', 'pencil', 'brush', 'eraser']);

/** Two concentric circles (white under black) in a square with the hot spot at its centre. */
export function outlineCursorCss(diameter: number): string {
  const side = Math.ceil(diameter + 8);
  const centre = side / 2;
  const r = diameter / 2;
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${side}" height="${side}">` +
    `<circle cx="${centre}" cy="${centre}" r="${r}" fill="none" stroke="white" stroke-width="2.5"/>` +
    `<circle cx="${centre}" cy="${centre}" r="${r}" fill="none" stroke="black" stroke-width="1.5"/>` +
    `</svg>`;
  const hot = Math.floor(centre);
  return `url("data:image/svg+xml,${encodeURIComponent(svg)}") ${hot} ${hot}, crosshair`;
}

export function canvasCursor(input: CursorInput): CanvasCursor {
  if (input.pathMode) return { kind: 'plain', css: 'crosshair' };
  if (input.liquifyOn || OUTLINE_TOOLS.has(input.tool)) {
    const size = input.liquifyOn ? input.liquifySize : input.brushSize;
    const diameter = Math.max(4, size * input.zoom);
    if (diameter + 8 <= MAX_CURSOR_IMAGE) {
      return { kind: 'image', diameter, css: outlineCursorCss(diameter) };
    }
    return { kind: 'outline', diameter };
  }
  if (input.tool === 'select') {
    return { kind: 'plain', css: input.selectionMode === 'lasso' ? 'crosshair' : 'default' };
  }
  if (input.tool === 'text') return { kind: 'plain', css: 'text' };
  return { kind: 'plain', css: 'crosshair' };
}
