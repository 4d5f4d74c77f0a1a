import { openUrl } from '../bridge';

/** Opens a link in the default browser; when the shell cannot, in a new web-view window. */
export async function openExternalUrl(url: string): Promise<void> {
  try {
    await openUrl(url);
  } catch {
    window.open(url, '_blank', 'noopener');
  }
}
