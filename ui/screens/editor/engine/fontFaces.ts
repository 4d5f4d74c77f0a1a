// User fonts as CSS font faces: one style block with one rule per font, named the way text
// layers name them ("quillmoth-font-" and the id without dashes).
import type { UserFont } from '../../../cloud/fonts';

export function userFontFamily(fontId: string): string {
  return `quillmoth-font-${fontId.replaceAll('-', '')}`;
}

/** The family of a font whose id is plain letters, digits, dashes and underscores; else null. */
function plainFamily(font: UserFont): string | null {
  return /^[A-Za-z0-9_-]+$/.test(font.id) ? userFontFamily(font.id) : null;
}

/**
 * The font file's address in a form that cannot leave a CSS string: only http(s) and data
 * addresses, serialised by the URL parser (which percent-encodes quotes and drops line breaks).
 */
export function safeFontUrl(raw: string | null): string | null {
  if (!raw) return null;
  let url: URL;
  try {
    url = new URL(raw);
  } catch {
    return null;
  }
  if (url.protocol !== 'https:' && url.protocol !== 'http:' && url.protocol !== 'data:') {
    return null;
  }
  const href = url.href;
  return /["\\\n\r]/.test(href) ? null : href;
}

/** One @font-face rule per font with a usable file, one per line. */
export function fontFaceRules(fonts: readonly UserFont[]): string {
  return fonts
    .flatMap((font) => {
      const url = safeFontUrl(font.fileUrl);
      const family = plainFamily(font);
      if (!url || !family) return [];
      return [`@font-face { font-family: "${family}"; src: url("${url}"); font-display: swap; }`];
    })
    .join('\n');
}

/** Asks the browser to load every family at 16 px; failures are ignored. */
export async function loadFonts(fonts: readonly UserFont[]): Promise<void> {
  if (typeof document === 'undefined' || !('fonts' in document)) return;
  const families = fonts.flatMap((font) => plainFamily(font) ?? []);
  await Promise.all(
    families.map((family) => document.fonts.load(`16px "${family}"`).catch(() => undefined)),
  );
}
