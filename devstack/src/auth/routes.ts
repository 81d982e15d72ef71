import type { App } from '../app.js';
import { readJsonObject, requireString } from '../http/body.js';
import { HttpError } from '../http/errors.js';
import { sendJson } from '../http/respond.js';
import type { Router } from '../http/router.js';
import { requireAccount } from './bearer.js';

const pollIntervalS = 2;

export function addAuthRoutes(router: Router, app: App): void {
  router.add('POST', '/auth/device/code', async ({ req, res }) => {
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
}
