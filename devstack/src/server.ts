import http from 'node:http';
import type { App } from './app.js';
import { addAuthRoutes } from './auth/routes.js';
import { addControlRoutes } from './control/routes.js';
import { applyCors } from './http/cors.js';
import { HttpError } from './http/errors.js';
import { requireAllowedHost } from './http/hostCheck.js';
import { parseRequestTarget } from './http/requestUrl.js';
import { sendError } from './http/respond.js';
import { Router } from './http/router.js';
import { addPageRoutes } from './pages/routes.js';
import { addStaticRoutes } from './pages/staticRoutes.js';
import { addVoiceRoutes } from './voice/routes.js';
import { addWorldRoutes } from './world/routes.js';

export function buildRouter(app: App): Router {
  const router = new Router();
  addAuthRoutes(router, app);
  addVoiceRoutes(router, app);
  addWorldRoutes(router, app);
  addControlRoutes(router, app);
  addPageRoutes(router, app);
  addStaticRoutes(router, app);
  return router;
}

export function createHttpServer(app: App): http.Server {
  const router = buildRouter(app);
  const hosts = new Set(app.config.allowedHosts);
  // A missing Host is answered like a wrong one (JSON error), not by Node's bare 400.
  return http.createServer({ requireHostHeader: false }, (req, res) => {
    void handle(app, router, hosts, req, res);
  });
}

async function handle(
  app: App,
  router: Router,
  hosts: ReadonlySet<string>,
  req: http.IncomingMessage,
  res: http.ServerResponse,
): Promise<void> {
  try {
    requireAllowedHost(req, hosts);
    if (applyCors(req, res, app.config.corsOrigins)) return;
    const url = parseRequestTarget(req.url);
    const found = router.match(req.method ?? 'GET', url.pathname);
    if ('allowed' in found) {
      if (found.allowed.length === 0) throw new HttpError(404, 'not found');
      throw new HttpError(405, 'method not allowed', { Allow: found.allowed.join(', ') });
    }
    await found.handler({ req, res, url, params: found.params });
  } catch (err) {
    try {
      answerError(req, res, err);
    } catch {
      res.destroy();
    }
  }
}

function answerError(req: http.IncomingMessage, res: http.ServerResponse, err: unknown): void {
  if (res.headersSent) {
    res.destroy();
    return;
  }
  if (err instanceof HttpError) {
    // A refused upload is not read to its end: close the connection rather than reuse it.
    const headers = err.status === 413 ? { ...err.headers, Connection: 'close' } : err.headers;
    sendError(res, err.status, err.message, headers);
    return;
  }
  // Log the path only: query strings and headers may carry codes or tokens.
  console.error(`${req.method} ${req.url?.split('?')[0]} failed:`, err);
  sendError(res, 500, 'internal error');
}
