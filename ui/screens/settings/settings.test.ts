import { describe, expect, it } from 'vitest';
import { ATTACHMENT_LIMIT, imageProblem, PHOTO_LIMIT, sameName } from './limits';

describe('settings rules', () => {
  it.each([
    [{ type: 'text/plain', size: 1 }, PHOTO_LIMIT, 'Please choose an image file.'],
    [{ type: 'image/png', size: 1.5 * 1048576 }, PHOTO_LIMIT, 'Image must be 1 MB or smaller.'],
    [{ type: 'image/png', size: 6 * 1048576 }, ATTACHMENT_LIMIT, 'Image must be 5 MB or smaller.'],
    [{ type: 'image/jpeg', size: PHOTO_LIMIT }, PHOTO_LIMIT, null],
  ])('checks %j against %i', (file, limit, expected) => {
    expect(imageProblem(file, limit)).toBe(expected);
  });

  it('treats spacing and case changes of a name as no change', () => {
    expect(sameName('  Ada   Lovelace ', 'ada lovelace')).toBe(true);
    expect(sameName('Ada L.', 'ada lovelace')).toBe(false);
  });
});
