import type { App } from '../app.js';
import { endSessions } from '../auth/endSessions.js';
import { optionalString, readJsonObject, requireString } from '../http/body.js';
import { HttpError } from '../http/errors.js';
import { loopbackHostNames } from '../http/hostCheck.js';
import { sendJson, sendNoContent } from '../http/respond.js';
import type { Handler, Router } from '../http/router.js';
import { normaliseUserCode } from '../store/secrets.js';
import { approveCode } from './approve.js';
import { requireLocalCaller } from './guard.js';
import { parsePlayerName, parsePosition, parseSeconds } from './parse.js';

export function addControlRoutes(router: Router, app: App): void {
  const own = ownOrigins(app);
  const hosts = new Set(loopbackHostNames(app.config.port));
  const local =
    (handler: Handler): Handler =>
    (ctx) => {
      requireLocalCaller(ctx.req, own, hosts);
      return handler(ctx);
    };

  router.add(
    'GET',
    '/control/state',
    local(({ res }) => sendJson(res, 200, controlState(app))),
  );

  router.add(
    'POST',
    '/control/place',
    local(async ({ req, res }) => {
      const body = await readJsonObject(req);
      const steamId = requireString(body, 'steam_id', 32);
      if (!app.world.place(steamId, parsePosition(body.position))) {
        throw new HttpError(404, `no player ${steamId} in the world`);
      }
      sendJson(res, 200, app.world.get(steamId));
    }),
  );

  for (const [path, paused] of [
    ['/control/pause', true],
    ['/control/resume', false],
  ] as const) {
    router.add(
      'POST',
      path,
      local(async ({ req, res }) => {
        await readJsonObject(req);
        app.world.setPaused(paused);
        sendJson(res, 200, { paused });
      }),
    );
  }

  router.add(
    'POST',
    '/control/players',
    local(async ({ req, res }) => {
      const body = await readJsonObject(req);
      const raw = optionalString(body, 'name', 64);
      const name = raw === undefined ? undefined : parsePlayerName(raw);
      const position = body.position === undefined ? undefined : parsePosition(body.position);
      if (body.silent !== undefined && typeof body.silent !== 'boolean')
        throw new HttpError(400, 'silent must be true or false');
      sendJson(res, 201, app.world.addSim({ name, position, silent: body.silent === true }));
    }),
  );

  router.add(
    'DELETE',
    '/control/players/:steamId',
    local(({ res, params }) => {
      if (!app.world.removeSim(params.steamId)) {
        throw new HttpError(404, `no simulated player ${params.steamId}`);
      }
      sendNoContent(res);
    }),
  );

  router.add(
    'POST',
    '/control/approve',
    local(async ({ req, res }) => {
      const body = await readJsonObject(req);
      const name = requireString(body, 'name', 64);
      const code = optionalString(body, 'user_code', 32);
      const userCode = code === undefined ? newestPendingCode(app) : normaliseUserCode(code);
      sendJson(res, 200, { user_code: userCode, user: approveCode(app, userCode, name) });
    }),
  );

  router.add(
    'POST',
    '/control/clock/advance',
    local(async ({ req, res }) => {
      app.clock.advance(parseSeconds((await readJsonObject(req)).seconds));
      sendJson(res, 200, { clock_offset_s: app.clock.offsetSeconds() });
    }),
  );

  router.add(
    'POST',
    '/control/revoke',
    local(async ({ req, res }) => {
      const steamId = requireString(await readJsonObject(req), 'steam_id', 32);
      const revoked = app.tokens.revokeAll(steamId);
      await endSessions(app, steamId);
      sendJson(res, 200, { revoked });
    }),
  );

  router.add(
    'POST',
    '/control/reset',
    local(async ({ req, res }) => {
      await readJsonObject(req);
      app.world.reset();
      sendJson(res, 200, controlState(app));
    }),
  );
}

function controlState(app: App) {
  const now = app.clock.nowMs();
  return {
    paused: app.world.isPaused(),
    clock_offset_s: app.clock.offsetSeconds(),
    streams: app.hub.count(),
    room: app.config.room,
    livekit_url: app.config.livekitUrl,
    players: app.world.list(),
    accounts: app.accounts.list(),
    pending_codes: app.codes.pending(now).map((c) => ({
      user_code: c.userCode,
      expires_in: Math.max(0, Math.round((c.expiresMs - now) / 1000)),
    })),
  };
}

function newestPendingCode(app: App): string {
  const newest = app.codes.pending(app.clock.nowMs())[0];
  if (!newest) throw new HttpError(404, 'no device code is waiting for approval');
  return newest.userCode;
}

function ownOrigins(app: App): string[] {
  const { host, port } = app.config;
  return [`http://${host}:${port}`, `http://localhost:${port}`, `http://127.0.0.1:${port}`];
}
