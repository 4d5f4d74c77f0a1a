import { describe, expect, it } from 'vitest';
import { avatarInitials, displayNameFallback, formatCount } from './people';

describe('shared labels', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [1000, '1k'],
    [1500, '1.5k'],
    [12345, '12.3k'],
    [999_999, '1000k'],
  ])('count %i shows as %s', (count, label) => {
    expect(formatCount(count)).toBe(label);
  });

  it.each([
    { name: '  Ada   Byron  Lovelace ', email: 'a@b.c', initials: 'AL' },
    { name: 'ada', email: null, initials: 'A' },
    { name: '   ', email: 'zoe@example.com', initials: 'ZO' },
    { name: null, email: null, initials: '?' },
  ])('initials of $name / $email are $initials', ({ name, email, initials }) => {
    expect(avatarInitials(name, email)).toBe(initials);
  });

  it.each([
    { fullName: ' Ada L ', email: 'x@y.z', expected: 'Ada L' },
    { fullName: '  ', email: 'mia@y.z', expected: 'mia' },
    { fullName: 42, email: '@y.z', expected: 'Artist' },
    { fullName: undefined, email: undefined, expected: 'Artist' },
  ])('display name of $fullName / $email is $expected', ({ fullName, email, expected }) => {
    expect(displayNameFallback(fullName, email)).toBe(expected);
  });
});
