export { displayNameFallback } from '../../shared/people';

/** One or two letters for an avatar without a photo. */
export function avatarInitials(
  displayName: string | null | undefined,
  email?: string | null,
): string {
  const words = (displayName ?? '')
    .trim()
    .split(/\s+/)
    .filter((word) => word !== '');
  const first = words[0]?.charAt(0) ?? '';
  const last = words.length >= 2 ? (words[words.length - 1]?.charAt(0) ?? '') : '';
  if (first !== '') return (first + last).toUpperCase();
  if (email) return email.slice(0, 2).toUpperCase();
  return '?';
}

/** 999 stays 999; 1000 and above become "1k", "1.5k", "12.3k". */
export function formatCount(count: number): string {
  if (count < 1000) return String(count);
  return `${(count / 1000).toFixed(1).replace(/\.0$/, '')}k`;
}
