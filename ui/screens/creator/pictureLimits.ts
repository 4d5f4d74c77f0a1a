// Refuses picture files that would take the page too long or too much memory to decode, from their
// byte size and the size their header states (PNG, JPEG and TIFF), before anything decodes them.

/** Largest picture side the drawing core accepts. */
export const MAX_PICTURE_SIDE = 8192;
export const MAX_PICTURE_BYTES = 64 * 1024 * 1024;
export const TOO_LARGE_MESSAGE = `This image is too large. Use one up to ${MAX_PICTURE_SIDE} × ${MAX_PICTURE_SIDE} pixels and 64 MB.`;

interface Size {
  width: number;
  height: number;
}

function pngSize(view: DataView): Size | null {
  if (view.byteLength < 24 || view.getUint32(0) !== 0x89504e47) return null;
  return { width: view.getUint32(16), height: view.getUint32(20) };
}

function jpegSize(view: DataView): Size | null {
  if (view.byteLength < 4 || view.getUint16(0) !== 0xffd8) return null;
  let at = 2;
  while (at + 9 <= view.byteLength) {
    if (view.getUint8(at) !== 0xff) return null;
    const marker = view.getUint8(at + 1);
    const length = view.getUint16(at + 2);
    // Start-of-frame markers carry the size; 0xc4, 0xc8 and 0xcc are tables, not frames.
    if (marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker)) {
      return { height: view.getUint16(at + 5), width: view.getUint16(at + 7) };
    }
    at += 2 + length;
  }
  return null;
}

function tiffSize(view: DataView): Size | null {
  if (view.byteLength < 8) return null;
  const order = view.getUint16(0);
  if (order !== 0x4949 && order !== 0x4d4d) return null;
  const little = order === 0x4949;
  const ifd = view.getUint32(4, little);
  if (ifd + 2 > view.byteLength) return null;
  const count = view.getUint16(ifd, little);
  const size: Size = { width: 0, height: 0 };
  for (let i = 0; i < count; i += 1) {
    const at = ifd + 2 + i * 12;
    if (at + 12 > view.byteLength) break;
    const tag = view.getUint16(at, little);
    const type = view.getUint16(at + 2, little);
    const value = type === 3 ? view.getUint16(at + 8, little) : view.getUint32(at + 8, little);
    if (tag === 256) size.width = value;
    if (tag === 257) size.height = value;
  }
  return size;
}

/** The size a picture file's header states; null when it is none of the three formats. */
export function statedPictureSize(bytes: Uint8Array): Size | null {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return pngSize(view) ?? jpegSize(view) ?? tiffSize(view);
}

/** Whether the file is too large to decode here; unknown formats are left to the decoders. */
export function isPictureTooLarge(bytes: Uint8Array): boolean {
  if (bytes.byteLength > MAX_PICTURE_BYTES) return true;
  const size = statedPictureSize(bytes);
  return size !== null && (size.width > MAX_PICTURE_SIDE || size.height > MAX_PICTURE_SIDE);
}
