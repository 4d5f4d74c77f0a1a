// A tiny TIFF file built in the test: decoders must read it as the picture it describes.

/** A 4 × 2 uncompressed RGB TIFF: the left half red, the right half blue. */
export function tiffFile(): number[] {
  const width = 4;
  const height = 2;
  const entries: [number, number, number][] = [
    [256, 4, width],
    [257, 4, height],
    [258, 3, 8],
    [259, 3, 1],
    [262, 3, 2],
    [273, 4, 0],
    [277, 3, 3],
    [278, 4, height],
    [279, 4, width * height * 3],
  ];
  const dataOffset = 8 + 2 + entries.length * 12 + 4;
  const view = new DataView(new ArrayBuffer(dataOffset + width * height * 3));
  view.setUint16(0, 0x4949, true);
  view.setUint16(2, 42, true);
  view.setUint32(4, 8, true);
  view.setUint16(8, entries.length, true);
  entries.forEach(([tag, type, value], i) => {
    const at = 10 + i * 12;
    view.setUint16(at, tag, true);
    view.setUint16(at + 2, type, true);
    view.setUint32(at + 4, 1, true);
    const v = tag === 273 ? dataOffset : value;
    if (type === 3) view.setUint16(at + 8, v, true);
    else view.setUint32(at + 8, v, true);
  });
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const at = dataOffset + (y * width + x) * 3;
      view.setUint8(at, x < 2 ? 255 : 0);
      view.setUint8(at + 2, x < 2 ? 0 : 255);
    }
  }
  return Array.from(new Uint8Array(view.buffer));
}
