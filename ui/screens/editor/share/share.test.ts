import { describe, expect, it } from 'vitest';
import { shareTargets, stillSize, viewCountText } from './shareRules';

describe('share dialog rules', () => {
  it.each([
    [0, ''],
    [-1, ''],
    [1, 'Viewed 1 time'],
    [2, 'Viewed 2 times'],
    [1000, 'Viewed 1000 times'],
  ])('a view count of %s reads "%s"', (count, text) => {
    expect(viewCountText(count)).toBe(text);
  });

  it('builds the six share addresses in order with their encoded queries', () => {
    const link = 'http://127.0.0.1:9/view/ab';
    expect(shareTargets(link, 'Cats & "dogs"')).toEqual([
      {
        label: 'X',
        url:
          'https://x.com/intent/tweet?url=http%3A%2F%2F127.0.0.1%3A9%2Fview%2Fab' +
          '&text=Check%20out%20my%20sketch%20%22Cats%20%26%20%22dogs%22%22%20on%20Quillmoth',
      },
      {
        label: 'Facebook',
        url: 'https://www.facebook.com/sharer/sharer.php?u=http%3A%2F%2F127.0.0.1%3A9%2Fview%2Fab',
      },
      {
        label: 'LinkedIn',
        url:
          'https://www.linkedin.com/sharing/share-offsite/?url=' +
          'http%3A%2F%2F127.0.0.1%3A9%2Fview%2Fab',
      },
      {
        label: 'Reddit',
        url:
          'https://www.reddit.com/submit?url=http%3A%2F%2F127.0.0.1%3A9%2Fview%2Fab' +
          '&title=Cats%20%26%20%22dogs%22',
      },
      {
        label: 'WhatsApp',
        url:
          'https://wa.me/?text=Check%20out%20my%20sketch%20%22Cats%20%26%20%22dogs%22%22' +
          '%20on%20Quillmoth%3A%20http%3A%2F%2F127.0.0.1%3A9%2Fview%2Fab',
      },
      {
        label: 'Email',
        url:
          'mailto:?subject=Sketch%3A%20Cats%20%26%20%22dogs%22' +
          '&body=View%20my%20sketch%20on%20Quillmoth%3A%0Ahttp%3A%2F%2F127.0.0.1%3A9%2Fview%2Fab',
      },
    ]);
  });

  it.each([
    [3840, 2160, 1920, 1080],
    [2160, 3840, 1080, 1920],
    [1920, 1920, 1920, 1920],
    [800, 600, 800, 600],
    [5000, 1, 1920, 1],
  ])('a %sx%s sketch is published at %sx%s', (width, height, w, h) => {
    expect(stillSize(width, height)).toEqual({ width: w, height: h });
  });
});
