import { AccessToken, TrackSource, type VideoGrant } from 'livekit-server-sdk';
import type { App } from '../app.js';
import { requireAccount } from '../auth/bearer.js';
import { readJsonObject } from '../http/body.js';
import { sendJson } from '../http/respond.js';
import type { Router } from '../http/router.js';
import type { DevConfig } from '../config.js';

/**
 * What a player may do in the voice room: join this one room, publish one kind of thing, their
 * microphone, and receive. Everything else is refused by the voice server itself, so a modified
 * client with a valid token can publish no camera, screen share or data, and cannot rename itself.
 */
export function voiceGrant(room: string): VideoGrant {
  return {
    roomJoin: true,
    room,
    canPublish: true,
    canPublishSources: [TrackSource.MICROPHONE],
    canPublishData: false,
    canSubscribe: true,
    canUpdateOwnMetadata: false,
  };
}

/**
 * A room token whose identity is the player's Steam id, the key clients match frames by. The
 * lifetime bounds only joining: LiveKit keeps an established call (and hands the client fresh
 * tokens for its own reconnects), and the client asks for a new token whenever it connects.
 */
export async function mintRoomToken(
  config: DevConfig,
  identity: string,
  name: string,
  ttlS = 6 * 3600,
): Promise<string> {
  const token = new AccessToken(config.livekitApiKey, config.livekitApiSecret, {
    identity,
    name,
    ttl: ttlS,
  });
  token.addGrant(voiceGrant(config.room));
  return token.toJwt();
}

export function addVoiceRoutes(router: Router, app: App): void {
  router.add('POST', '/voice/token', async ({ req, res }) => {
    const account = requireAccount(app, req);
    await readJsonObject(req);
    const { config } = app;
    const token = await mintRoomToken(
      config,
      account.steam_id,
      account.persona_name,
      config.voiceTokenTtlS,
    );
    sendJson(res, 200, {
      url: config.livekitUrl,
      token,
      room: config.room,
      identity: account.steam_id,
    });
  });
}
