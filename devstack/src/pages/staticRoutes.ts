import fs from 'node:fs';
import path from 'node:path';
import type { App } from '../app.js';
import { devstackRoot } from '../config.js';
import { HttpError } from '../http/errors.js';
import { resolveInside, sendFile, serveFrom } from '../http/static.js';
import type { Router } from '../http/router.js';

const publicDir = path.join(devstackRoot, 'public');

/**
 * The world map and approval page assets, and the built web client at /app/. The client is
 * built with base "/", so its /assets/ files are served from the root as well.
 */
export function addStaticRoutes(router: Router, app: App): void {
  const dist = app.config.webDist;
  router.add('GET', '/map', ({ res }) =>
    sendFile(res, path.join(publicDir, 'map.html'), 'revalidate'),
  );
  router.add('GET', '/static/*', ({ res, params }) =>
    serveFrom(res, publicDir, params['*'], 'revalidate'),
  );
  router.add('GET', '/assets/*', ({ res, params }) =>
    serveFrom(res, path.join(dist, 'assets'), params['*'], 'immutable'),
  );
  router.add('GET', '/app/*', ({ res, url, params }) => {
    if (url.pathname === '/app') {
      res.writeHead(301, { Location: '/app/' });
      res.end();
      return;
    }
    const rel = params['*'];
    const file = rel === '' ? undefined : resolveInside(dist, rel);
    if (file) return sendFile(res, file, 'revalidate');
    // Any other path under /app/ is the single-page client itself.
    const index = path.join(dist, 'index.html');
    if (!fs.existsSync(index)) {
      throw new HttpError(503, 'web client not built: run "npm run build" in web/');
    }
    sendFile(res, index, 'revalidate');
  });
}
