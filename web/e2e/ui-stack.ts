import { createHmac } from 'node:crypto';

/** The local stack the browser tests drive: dev backend with its control API, and LiveKit. */
export const backendUrl = 'http://127.0.0.1:8080';
export const livekitHttpUrl = 'http://127.0.0.1:7880';

async function control<T>(method: string, path: string, body?: unknown): Promise<T> {
  const response = await fetch(backendUrl + path, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    // A stuck request should fail the step that made it, not the whole suite's time budget.
    signal: AbortSignal.timeout(10000),
  });
  if (!response.ok)
    throw new Error(`${method} ${path}: ${response.status} ${await response.text()}`);
  return (await response.json()) as T;
}

export interface ControlPlayer {
  steam_id: string;
  name: string;
  kind: 'sim' | 'human';
  online: boolean;
  position: { x: number; y: number; z: number };
}

export const stack = {
  state: () => control<{ room: string; players: ControlPlayer[] }>('GET', '/control/state'),
  reset: () => control('POST', '/control/reset', {}),
  pause: () => control('POST', '/control/pause', {}),
  resume: () => control('POST', '/control/resume', {}),
  place: (steamId: string, x: number, z: number) =>
    control('POST', '/control/place', { steam_id: steamId, position: { x, y: 0, z } }),
  /** A simulated player whose bot publishes a voice and never sends a sound (a closed microphone). */
  addSilent: (x: number, z: number) =>
    control<ControlPlayer>('POST', '/control/players', { silent: true, position: { x, y: 0, z } }),
  remove: (steamId: string) => control('DELETE', `/control/players/${steamId}`),
  /** Moves the backend's clock on, so device codes expire without waiting. */
  advanceClock: (seconds: number) => control('POST', '/control/clock/advance', { seconds }),
  /**
   * A fresh world, paused, with every simulated player but `botId` far out of hearing range, so
   * the nearby list is predictable. Returns the state before the moves (for the room name).
   */
  async onlyNear(botId: string) {
    await stack.reset();
    await stack.pause();
    const state = await stack.state();
    for (const [i, p] of state.players.filter((p) => p.kind === 'sim').entries()) {
      if (p.steam_id !== botId) await stack.place(p.steam_id, 40000 + i * 1000, 40000);
    }
    return state;
  },
};

function base64url(data: string | Buffer): string {
  return Buffer.from(data).toString('base64url');
}

/** A LiveKit admin token for the dev keys ("devkey" / "secret"). */
export function adminToken(room: string, grants: Record<string, boolean> = {}): string {
  const header = base64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }));
  const now = Math.floor(Date.now() / 1000);
  const claims = base64url(
    JSON.stringify({
      iss: 'devkey',
      sub: 'ui-e2e',
      nbf: now - 10,
      exp: now + 600,
      video: { roomAdmin: true, room, ...grants },
    }),
  );
  const signature = createHmac('sha256', 'secret')
    .update(`${header}.${claims}`)
    .digest('base64url');
  return `${header}.${claims}.${signature}`;
}

interface TrackInfo {
  type?: string | number;
  source?: string | number;
  muted?: boolean;
}

/** Whether the participant's published microphone is muted, as the LiveKit server sees it. */
export async function microphoneMuted(room: string, identity: string): Promise<boolean | null> {
  const response = await fetch(`${livekitHttpUrl}/twirp/livekit.RoomService/GetParticipant`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${adminToken(room)}` },
    body: JSON.stringify({ room, identity }),
    signal: AbortSignal.timeout(5000),
  });
  if (!response.ok) return null;
  const participant = (await response.json()) as { tracks?: TrackInfo[] };
  const audio = participant.tracks?.find((t) => t.type === 'AUDIO' || t.type === 0);
  return audio ? audio.muted === true : null;
}

/** Signs a player in the way an approved device code does; returns the client token and user. */
export async function signIn(name: string): Promise<{ token: string; steamId: string }> {
  const post = async <T>(path: string, body?: unknown): Promise<T> => {
    const response = await fetch(backendUrl + path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`POST ${path}: ${response.status}`);
    return (await response.json()) as T;
  };
  const code = await post<{ device_code: string; user_code: string }>('/auth/device/code');
  await post('/control/approve', { name, user_code: code.user_code });
  const approved = await post<{ token: string; user: { steam_id: string } }>('/auth/device/poll', {
    device_code: code.device_code,
  });
  return { token: approved.token, steamId: approved.user.steam_id };
}

export const updateServerUrl = 'http://127.0.0.1:3000';

/** Makes the local update server offer a release (or, with null, answer "no update"). */
export async function offerUpdate(version: string | null): Promise<void> {
  const manifest = version && {
    version,
    notes: 'e2e',
    pub_date: '2025-01-01T00:00:00Z',
    platforms: {
      'linux-x86_64': { url: `${updateServerUrl}/files/brakmoor-${version}.deb`, signature: '' },
      'windows-x86_64': { url: `${updateServerUrl}/files/brakmoor-${version}.exe`, signature: '' },
    },
  };
  const route = manifest ? { json: manifest } : { status: 204 };
  const response = await fetch(`${updateServerUrl}/__control/routes`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ '/updates/latest.json': route }),
  });
  if (!response.ok) throw new Error(`update server: ${response.status}`);
}

/**
 * Stops the world and puts `steamId` at the origin, the first simulated player ("Aldric") 10 m
 * away, once the player shows up in the world (with their first world stream).
 */
export async function placeNearFirstBot(steamId: string): Promise<void> {
  await stack.pause();
  for (const until = Date.now() + 15000; ;) {
    if ((await stack.state()).players.some((p) => p.steam_id === steamId)) break;
    if (Date.now() > until) throw new Error(`${steamId} did not show up in the world`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  await stack.place(steamId, 0, 0);
  await stack.place(FIRST_BOT.id, 1000, 0);
}

/** The first simulated player of the local stack. */
export const FIRST_BOT = { id: '76561199000000001', name: 'Aldric' } as const;
