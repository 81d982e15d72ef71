import { baseUrl, call } from './http.js';

export interface Position {
  x: number;
  y: number;
  z: number;
}

export interface Presence {
  /** Puts the player somewhere (centimetres); the ground height is filled in. */
  place(position: { x: number; z: number }): Promise<void>;
  leave(): void;
}

/**
 * Brings a signed-in player into the world the way the client does, by keeping a world stream
 * open; the player is listed (and may be heard and hear) until `leave`.
 */
export async function enterWorld(token: string, steamId: string): Promise<Presence> {
  const controller = new AbortController();
  const res = await fetch(`${baseUrl}/world/stream`, {
    headers: { Authorization: `Bearer ${token}`, Accept: 'text/event-stream' },
    signal: controller.signal,
  });
  if (res.status !== 200 || !res.body) throw new Error(`world stream HTTP ${res.status}`);
  const reader = res.body.getReader();
  void (async () => {
    for (;;) if ((await reader.read()).done) break;
  })().catch(() => undefined);
  return {
    async place(position) {
      const placed = await call('POST', '/control/place', {
        json: { steam_id: steamId, position },
      });
      if (placed.status !== 200) throw new Error(`place: HTTP ${placed.status}`);
    },
    leave: () => controller.abort(),
  };
}

/** Where a player is now (centimetres). */
export async function positionOf(steamId: string): Promise<Position> {
  const state = await call('GET', '/control/state');
  const players = state.body.players as { steam_id: string; position: Position }[];
  const player = players.find((p) => p.steam_id === steamId);
  if (!player) throw new Error(`no player ${steamId}`);
  return player.position;
}
