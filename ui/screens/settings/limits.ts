export const NOT_AN_IMAGE = 'Please choose an image file.';
export const PHOTO_LIMIT = 1048576;
export const ATTACHMENT_LIMIT = 5242880;

/** Why an image file is refused under the given size limit, or null. */
export function imageProblem(file: { type: string; size: number }, limit: number): string | null {
  if (!file.type.startsWith('image/')) return NOT_AN_IMAGE;
  if (file.size > limit) return `Image must be ${limit / 1048576} MB or smaller.`;
  return null;
}

/** Names compared as the user means them: trimmed, single spaces, any case. */
export const sameName = (a: string, b: string): boolean =>
  a.trim().replace(/\s+/g, ' ').toLowerCase() === b.trim().replace(/\s+/g, ' ').toLowerCase();
