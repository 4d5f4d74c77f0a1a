// The display canvas covers only the part of the document the canvas area shows: its CSS size
// is the smaller of the area and the shown document on each axis, and it sticks to the area's
// top-left corner inside the document's holder. The compositor draws the layers into it with the
// view's offset and zoom, so a frame costs the screen's pixels, not the document's.

export interface DisplaySize {
  width: number;
  height: number;
}

/** The display canvas's CSS size for a document shown at `zoom` in an area. */
export function displayCanvasSize(
  documentWidth: number,
  documentHeight: number,
  zoom: number,
  area: DisplaySize,
): DisplaySize {
  const side = (document: number, room: number) =>
    Math.max(1, Math.min(Math.ceil(document * zoom), Math.floor(room) || 1));
  return { width: side(documentWidth, area.width), height: side(documentHeight, area.height) };
}

/** Where the compositor puts the document: its origin in the canvas's CSS pixels and its scale. */
export interface DisplayView {
  x: number;
  y: number;
  scale: number;
  dpr: number;
  width: number;
  height: number;
}

export const sameDisplayView = (a: DisplayView | null, b: DisplayView): boolean =>
  a !== null &&
  a.x === b.x &&
  a.y === b.y &&
  a.scale === b.scale &&
  a.dpr === b.dpr &&
  a.width === b.width &&
  a.height === b.height;

/**
 * The view of a canvas as laid out: the document's origin is the holder's corner, which lies
 * above and left of the canvas once the area scrolls into the document.
 */
export function measuredDisplayView(
  canvas: HTMLCanvasElement,
  holder: Element,
  zoom: number,
  dpr: number,
): DisplayView {
  const canvasBox = canvas.getBoundingClientRect();
  const holderBox = holder.getBoundingClientRect();
  return {
    x: holderBox.left - canvasBox.left,
    y: holderBox.top - canvasBox.top,
    scale: zoom,
    dpr,
    width: canvas.clientWidth,
    height: canvas.clientHeight,
  };
}
