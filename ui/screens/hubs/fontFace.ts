// Registers a font file with the browser as a face of its own, for one preview. The file comes
// from other users or the disk, so it reaches the browser only through its font loading, which
// refuses anything that is not a font.
import { useEffect, useState } from 'react';
import { safeFontUrl } from '../editor/engine/fontFaces';

export type FontSource = ArrayBuffer | string;
export type FaceState = 'waiting' | 'ready' | 'refused';

/** Percent-decoding byte by byte, as URLs do: a "%" without two hex digits stays itself. */
function percentDecode(text: string): ArrayBuffer {
  const raw = new TextEncoder().encode(text);
  const out = new Uint8Array(raw.length);
  let length = 0;
  for (let index = 0; index < raw.length; index += 1) {
    const hex = String.fromCharCode(raw[index + 1] ?? 0, raw[index + 2] ?? 0);
    if (raw[index] === 0x25 && /^[0-9A-Fa-f]{2}$/.test(hex)) {
      out[length++] = parseInt(hex, 16);
      index += 2;
    } else {
      out[length++] = raw[index] ?? 0;
    }
  }
  return out.buffer.slice(0, length);
}

/** The bytes of a data URL, or null when it is not one. */
export function dataUrlBytes(url: string): ArrayBuffer | null {
  const match = /^data:[^,]*?(;base64)?,/i.exec(url);
  if (!match) return null;
  const payload = url.slice(match[0].length);
  if (!match[1]) return percentDecode(payload);
  try {
    const text = atob(payload);
    const bytes = new Uint8Array(text.length);
    for (let index = 0; index < text.length; index += 1) bytes[index] = text.charCodeAt(index);
    return bytes.buffer;
  } catch {
    return null;
  }
}

/** What the FontFace constructor gets: the file's bytes, or a checked address in CSS form. */
function faceSource(source: FontSource): ArrayBuffer | string | null {
  if (typeof source !== 'string') return source;
  const bytes = dataUrlBytes(source);
  if (bytes) return bytes;
  const url = safeFontUrl(source);
  return url && !url.startsWith('data:') ? `url("${url}")` : null;
}

async function register(family: string, source: FontSource): Promise<FontFace> {
  const usable = faceSource(source);
  if (usable === null) throw new Error('not a font address');
  const face = new FontFace(family, usable);
  await face.load();
  document.fonts.add(face);
  return face;
}

/**
 * Loads `source` as the face `family` while `enabled`, and removes it again when the preview
 * goes or its file changes.
 */
export function useFontFace(family: string, source: FontSource | null, enabled: boolean) {
  // The answer for one source; another source waits for its own.
  const [settled, setSettled] = useState<{ source: FontSource; state: FaceState } | null>(null);
  useEffect(() => {
    if (!enabled || source === null) return undefined;
    let face: FontFace | null = null;
    let open = true;
    register(family, source).then(
      (loaded) => {
        face = loaded;
        if (open) setSettled({ source, state: 'ready' });
        else document.fonts.delete(loaded);
      },
      () => {
        if (open) setSettled({ source, state: 'refused' });
      },
    );
    return () => {
      open = false;
      if (face) document.fonts.delete(face);
    };
  }, [family, source, enabled]);
  return enabled && settled?.source === source ? settled.state : 'waiting';
}
