import type { App } from '../app.js';
import { approveCode } from '../control/approve.js';
import { readRawBody } from '../http/body.js';
import { HttpError } from '../http/errors.js';
import { requireOwnOrigin } from '../http/hostCheck.js';
import { requireWithinLimit } from '../http/rateLimit.js';
import { sendHtml, sendNoContent } from '../http/respond.js';
import type { Router } from '../http/router.js';
import { normaliseUserCode } from '../store/secrets.js';
import { downloadPage, downloadView } from './downloadPage.js';
import { linkDonePage, linkFormPage } from './linkPage.js';

/** The release manifest, or undefined when the update server cannot give one. */
async function fetchManifest(url: string): Promise<unknown> {
  try {
    const res = await fetch(url, { signal: AbortSignal.timeout(3000) });
    return res.ok ? await res.json() : undefined;
  } catch {
    return undefined;
  }
}

const germanRefusals: Record<string, string> = {
  'unknown code': 'Diesen Code gibt es nicht (oder er wurde schon benutzt).',
  'code expired': 'Dieser Code ist abgelaufen. Bitte in der App erneut „Anmelden“ drücken.',
  'code already approved': 'Dieser Code wurde bereits freigegeben.',
  'player name has no visible characters':
    'Der Spielername besteht nur aus unsichtbaren Zeichen. Bitte einen lesbaren Namen angeben.',
};

export function addPageRoutes(router: Router, app: App): void {
  const siteOrigin = new URL(app.config.siteBaseUrl).origin;

  router.add('GET', '/link', ({ req, res, url }) => {
    requireWithinLimit(app.limits.link, req);
    const code = normaliseUserCode(url.searchParams.get('code') ?? '');
    sendHtml(res, 200, linkFormPage({ code, name: '', accounts: app.accounts.list() }));
  });

  // Approving signs a device in as the named player: only this site's own form may post it.
  router.add('POST', '/link', async ({ req, res }) => {
    requireWithinLimit(app.limits.link, req);
    requireOwnOrigin(req, [siteOrigin]);
    const form = new URLSearchParams(await readRawBody(req));
    const code = normaliseUserCode(form.get('code') ?? '');
    const name = (form.get('name') ?? '').trim();
    const accounts = app.accounts.list();
    if (name === '') {
      sendHtml(
        res,
        400,
        linkFormPage({ code, name, accounts, error: 'Bitte einen Spielernamen angeben.' }),
      );
      return;
    }
    try {
      sendHtml(res, 200, linkDonePage(approveCode(app, code, name)));
    } catch (err) {
      if (!(err instanceof HttpError)) throw err;
      const error = germanRefusals[err.message] ?? err.message;
      sendHtml(res, err.status, linkFormPage({ code, name, accounts, error }));
    }
  });

  // Where a client that cannot install an update itself sends the player.
  router.add('GET', '/download', async ({ req, res }) => {
    requireWithinLimit(app.limits.link, req);
    const manifest = await fetchManifest(app.config.updateManifestUrl);
    const view = downloadView(manifest);
    sendHtml(res, view.links.length > 0 ? 200 : 503, downloadPage(view));
  });

  // Browsers ask for it on every page; an empty answer keeps their consoles free of 404s.
  router.add('GET', '/favicon.ico', ({ res }) => sendNoContent(res));

  router.add('GET', '/', ({ res }) => {
    res.writeHead(302, { Location: '/map' });
    res.end();
  });
}
