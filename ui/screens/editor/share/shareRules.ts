/** The share dialog's texts and the addresses of its share buttons. */

export const SAVE_FIRST =
  'Save this sketch first. The public link shows your latest saved version.';
export const PREPARING_LINK = 'Preparing link…';
export const LOAD_FAILED = 'Could not load link.';
export const NO_LINK = 'Could not create a share link.';
export const RESET_FAILED = 'Could not reset the link.';
export const COPY_FAILED = 'Could not copy the link.';
export const CANVAS_NOT_READY = 'Canvas not ready.';
export const COPIED_MS = 2000;
export const RESET_QUESTION = 'Reset this link? Anyone with the current link loses access.';

export const LOCAL_NOTE =
  'This link shows a view-only still of this sketch on the Quillmoth website. The still does not ' +
  'appear in your web library and uses no cloud storage. Later edits do not change the link ' +
  'until you share the sketch again.';
export const CLOUD_NOTE =
  'This is a view-only link to this cloud sketch, which is already in your web library. Anyone ' +
  'with the link sees the latest saved version.';

/** "Viewed 1 time", "Viewed 2 times"; nothing before the first view. */
export function viewCountText(count: number): string {
  if (count <= 0) return '';
  return `Viewed ${count} time${count === 1 ? '' : 's'}`;
}

/** The public share addresses of the services. */
export const SHARE_HOSTS = {
  x: 'https://x.com',
  facebook: 'https://www.facebook.com',
  linkedin: 'https://www.linkedin.com',
  reddit: 'https://www.reddit.com',
  whatsapp: 'https://wa.me',
} as const;

export interface ShareTarget {
  label: string;
  url: string;
}

const query = (values: readonly (readonly [string, string])[]): string =>
  values.map(([key, value]) => `${key}=${encodeURIComponent(value)}`).join('&');

/** The share buttons in order, each with the address it opens for `link` and `title`. */
export function shareTargets(link: string, title: string): ShareTarget[] {
  const pitch = `Check out my sketch "${title}" on Quillmoth`;
  return [
    {
      label: 'X',
      url: `${SHARE_HOSTS.x}/intent/tweet?${query([
        ['url', link],
        ['text', pitch],
      ])}`,
    },
    { label: 'Facebook', url: `${SHARE_HOSTS.facebook}/sharer/sharer.php?${query([['u', link]])}` },
    {
      label: 'LinkedIn',
      url: `${SHARE_HOSTS.linkedin}/sharing/share-offsite/?${query([['url', link]])}`,
    },
    {
      label: 'Reddit',
      url: `${SHARE_HOSTS.reddit}/submit?${query([
        ['url', link],
        ['title', title],
      ])}`,
    },
    {
      label: 'WhatsApp',
      url: `${SHARE_HOSTS.whatsapp}/?${query([['text', `${pitch}: ${link}`]])}`,
    },
    {
      label: 'Email',
      url: `mailto:?${query([
        ['subject', `Sketch: ${title}`],
        ['body', `View my sketch on Quillmoth:\n${link}`],
      ])}`,
    },
  ];
}

/** The still's size: the longer side scaled down to at most `limit` pixels, never up. */
export function stillSize(
  width: number,
  height: number,
  limit = 1920,
): { width: number; height: number } {
  const scale = Math.min(1, limit / Math.max(width, height));
  return {
    width: Math.max(1, Math.round(width * scale)),
    height: Math.max(1, Math.round(height * scale)),
  };
}
