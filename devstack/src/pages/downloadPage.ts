import { escapeHtml, page } from './html.js';

export interface DownloadLink {
  label: string;
  url: string;
}

export interface DownloadView {
  version?: string;
  links: DownloadLink[];
}

/** What each platform key of the update manifest is called on the page, in this order. */
const platformLabels: [string, string][] = [
  ['windows-x86_64-nsis', 'Windows (Installer)'],
  ['windows-x86_64', 'Windows'],
  ['linux-x86_64', 'Linux (x86_64, .tar.gz)'],
];

function isWebUrl(text: unknown): text is string {
  if (typeof text !== 'string') return false;
  try {
    const { protocol } = new URL(text);
    return protocol === 'https:' || protocol === 'http:';
  } catch {
    return false;
  }
}

/**
 * The download links of a release manifest: only platforms we name and only web addresses, so a
 * broken or foreign manifest can put nothing else on the page.
 */
export function downloadView(manifest: unknown): DownloadView {
  if (typeof manifest !== 'object' || manifest === null) return { links: [] };
  const { version, platforms } = manifest as { version?: unknown; platforms?: unknown };
  const entries =
    typeof platforms === 'object' && platforms !== null
      ? (platforms as Record<string, { url?: unknown } | undefined>)
      : {};
  const links: DownloadLink[] = [];
  for (const [key, label] of platformLabels) {
    const url = Object.hasOwn(entries, key) ? entries[key]?.url : undefined;
    if (isWebUrl(url)) links.push({ label, url });
  }
  const shown = typeof version === 'string' ? version.replace(/^v/, '').slice(0, 32) : undefined;
  return { version: shown || undefined, links };
}

export function downloadPage(view: DownloadView): string {
  if (view.links.length === 0) {
    return page(
      'Brakmoor voice – Download',
      `<h1>Brakmoor voice herunterladen</h1>
<p class="error" role="alert">Zurzeit ist kein Download verfügbar. Bitte später noch einmal versuchen.</p>`,
    );
  }
  const items = view.links
    .map((l) => `<li><a href="${escapeHtml(l.url)}">${escapeHtml(l.label)}</a></li>`)
    .join('\n');
  const version = view.version ? ` ${escapeHtml(view.version)}` : '';
  return page(
    'Brakmoor voice – Download',
    `<h1>Brakmoor voice${version} herunterladen</h1>
<ul class="downloads">
${items}
</ul>
<p class="muted">Die installierte App prüft selbst auf neue Versionen. Wo sie sich nicht selbst aktualisieren kann, hier die neue Version laden und wie die alte installieren bzw. entpacken.</p>`,
  );
}
