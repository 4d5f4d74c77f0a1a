/** The eight participant colours; a user's colour is the same on every client. */
export const PARTICIPANT_COLORS = [
  '#f97316',
  '#3b82f6',
  '#a855f7',
  '#ec4899',
  '#14b8a6',
  '#eab308',
  '#ef4444',
  '#6366f1',
] as const;

/** The colour of a user id: a position-weighted sum of its character codes, kept unsigned 32-bit. */
export function participantColor(userId: string): string {
  let hash = 0;
  for (let i = 0; i < userId.length; i += 1) {
    hash = (hash + userId.charCodeAt(i) * (i + 1)) >>> 0;
  }
  return PARTICIPANT_COLORS[hash % PARTICIPANT_COLORS.length] ?? PARTICIPANT_COLORS[0];
}

/** First letters of the first and last words (or of the only word); else from the e-mail. */
export function initialsOf(name: string, email?: string | null): string {
  const words = name
    .trim()
    .split(/\s+/)
    .filter((word) => word !== '');
  const first = words[0];
  const last = words[words.length - 1];
  if (first !== undefined && last !== undefined) {
    return (
      words.length >= 2 ? firstChar(first) + firstChar(last) : firstChar(first)
    ).toUpperCase();
  }
  if (email) return [...email].slice(0, 2).join('').toUpperCase();
  return '?';
}

function firstChar(word: string): string {
  return [...word][0] ?? '';
}

export interface ProfileSources {
  rowDisplayName?: string | null;
  fullName?: string | null;
  email?: string | null;
}

/** The name this user shows to the others: own row, then account metadata, then e-mail. */
export function displayNameFrom({ rowDisplayName, fullName, email }: ProfileSources): string {
  for (const candidate of [rowDisplayName, fullName]) {
    const trimmed = candidate?.trim();
    if (trimmed) return trimmed;
  }
  const local = email?.split('@')[0];
  return local ? local : 'Artist';
}
