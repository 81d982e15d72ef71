import type { MouseEvent } from 'react';
import { isDesktopHost } from '../../host/detect';
import { openExternalUrl } from '../../services/opener';

export const DOWNLOAD_LINK_TEXT = 'Download-Seite öffnen';

/**
 * A link to the download page. In a browser it is an ordinary link into a new tab; inside the
 * desktop host the click goes to the host's URL opener instead, which shows the page in the
 * player's default browser.
 */
export function DownloadLink(props: { url: string }) {
  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    if (!isDesktopHost()) return;
    event.preventDefault();
    // A browser that cannot be started leaves the link as it is; the player can try again.
    void openExternalUrl(props.url).catch(() => undefined);
  };
  return (
    <a
      className="download-link"
      href={props.url}
      target="_blank"
      rel="noopener noreferrer"
      onClick={open}
    >
      {DOWNLOAD_LINK_TEXT}
    </a>
  );
}
