/** The name shown for a user: their full name, else the part of the address before "@". */
export function displayNameFallback(fullName: unknown, email: string | null | undefined): string {
  if (typeof fullName === 'string' && fullName.trim() !== '') return fullName.trim();
  const local = (email ?? '').split('@')[0] ?? '';
  return local !== '' ? local : 'Artist';
}
