/** PKCE (RFC 7636) verifier and challenge. */

export type ChallengeMethod = 's256' | 'plain';

export function base64Url(bytes: Uint8Array): string {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** 32 random bytes as base64url without padding: always 43 characters. */
export function makeVerifier(random: (bytes: Uint8Array) => Uint8Array): string {
  return base64Url(random(new Uint8Array(32)));
}

/** SHA-256 of the verifier when the digest service exists; the verifier itself otherwise. */
export async function makeChallenge(
  verifier: string,
  subtle: SubtleCrypto | undefined,
): Promise<{ challenge: string; method: ChallengeMethod }> {
  if (!subtle) return { challenge: verifier, method: 'plain' };
  const digest = await subtle.digest('SHA-256', new TextEncoder().encode(verifier));
  return { challenge: base64Url(new Uint8Array(digest)), method: 's256' };
}
