import { isDesktopHost } from '../host/detect';

/**
 * Opens a web address in the user's default browser: inside the desktop host through its URL
 * opener (waiting for the host's answer), elsewhere as a new tab without a link back.
 */
export async function openExternalUrl(url: string): Promise<void> {
  if (!url) return;
  if (isDesktopHost()) {
    const { openUrl } = await import('../host/opener');
    await openUrl(url);
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}
