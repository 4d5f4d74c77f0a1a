const LINK_TOKEN = /\/sketch\/live\/([0-9a-f]+)/i;
const BARE_TOKEN = /^[0-9a-f]{32}$/i;

/** The join token in a pasted session link or code, or null. */
export function liveTokenFromInput(text: string): string | null {
  const trimmedText = text.trim();
  const fromLink = LINK_TOKEN.exec(trimmedText)?.[1];
  if (fromLink) return fromLink;
  return BARE_TOKEN.test(trimmedText) ? trimmedText : null;
}
