import type { App } from '../app.js';
import { readJsonObject, readRawBody, requireString } from '../http/body.js';
import { HttpError } from '../http/errors.js';
import { requireWithinLimit } from '../http/rateLimit.js';
import { sendJson, sendNoContent } from '../http/respond.js';
import type { Router } from '../http/router.js';
import { requireAccount, requireSession } from './bearer.js';
import { endSessions } from './endSessions.js';

const pollIntervalS = 2;

export function addAuthRoutes(router: Router, app: App): void {
  router.add('POST', '/auth/device/code', async ({ req, res }) => {
    requireWithinLimit(app.limits.deviceCode, req);
    await readJsonObject(req);
    const ttlS = app.config.deviceCodeTtlS;
    const issued = app.codes.issue(app.clock.nowMs(), ttlS);
    const verificationUri = `${app.config.siteBaseUrl}/link`;
    sendJson(res, 200, {
      device_code: issued.deviceCode,
      user_code: issued.userCode,
      verification_uri: verificationUri,
      verification_uri_complete: `${verificationUri}?code=${encodeURIComponent(issued.userCode)}`,
      interval: pollIntervalS,
      expires_in: ttlS,
    });
  });

  router.add('POST', '/auth/device/poll', async ({ req, res }) => {
    requireWithinLimit(app.limits.devicePoll, req);
    const deviceCode = requireString(await readJsonObject(req), 'device_code', 256);
    const outcome = app.codes.poll(deviceCode, app.clock.nowMs());
    switch (outcome.kind) {
      case 'unknown':
        throw new HttpError(400, 'unknown or already used device code');
      case 'expired':
        throw new HttpError(410, 'device code expired: please sign in again');
      case 'pending':
        sendJson(res, 200, { status: 'pending' });
        return;
      case 'approved': {
        const user = app.accounts.get(outcome.steamId);
        if (!user) throw new HttpError(500, 'approved account is missing');
        const token = app.tokens.issue(user.steam_id, app.clock.nowMs());
        sendJson(res, 200, { status: 'approved', token, user });
        return;
      }
    }
  });

  router.add('GET', '/auth/me', ({ req, res }) => {
    sendJson(res, 200, requireAccount(app, req));
  });

  // Signing out ends the token on the server too, and with it whatever the account still has
  // open here: a copied token is worthless afterwards.
  router.add('POST', '/auth/logout', async ({ req, res }) => {
    const { account, token } = requireSession(app, req);
    await readRawBody(req);
    app.tokens.revoke(token);
    await endSessions(app, account.steam_id);
    sendNoContent(res);
  });
}
