import { AccessToken } from 'livekit-server-sdk';
import type { App } from '../app.js';
import { requireAccount } from '../auth/bearer.js';
import { readJsonObject } from '../http/body.js';
import { sendJson } from '../http/respond.js';
import type { Router } from '../http/router.js';
import type { DevConfig } from '../config.js';

/** A room token whose identity is the player's Steam id, the key clients match frames by. */
export async function mintRoomToken(
  config: DevConfig,
  identity: string,
  name: string,
): Promise<string> {
  const token = new AccessToken(config.livekitApiKey, config.livekitApiSecret, {
    identity,
    name,
    ttl: '6h',
  });
  token.addGrant({ roomJoin: true, room: config.room, canPublish: true, canSubscribe: true });
  return token.toJwt();
}

export function addVoiceRoutes(router: Router, app: App): void {
  router.add('POST', '/voice/token', async ({ req, res }) => {
    const account = requireAccount(app, req);
    await readJsonObject(req);
    const token = await mintRoomToken(app.config, account.steam_id, account.persona_name);
    sendJson(res, 200, {
      url: app.config.livekitUrl,
      token,
      room: app.config.room,
      identity: account.steam_id,
    });
  });
}
