/** Deterministic world data for the benches: players, frames and a recorded event stream. */
import type { WorldFrame, WorldPlayer, WorldPosition } from '../services/world';

/** A small seeded PRNG (mulberry32), so every run measures the same bytes. */
export function prng(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const NAMES = ['Rex', 'Jäger', 'Müller', 'Ænima', 'Søren', '恐竜', 'Raptor 🦖', 'Ñandú', 'player'];

/** `n` players spread over a disc of `radiusM` metres around the origin (positions in cm). */
export function makePlayers(n: number, seed = 1, radiusM = 150): WorldPlayer[] {
  const rnd = prng(seed);
  const players: WorldPlayer[] = [];
  for (let i = 0; i < n; i++) {
    const r = Math.sqrt(rnd()) * radiusM * 100;
    const a = rnd() * 2 * Math.PI;
    players.push({
      steam_id: String(76561198000000000n + BigInt(i * 7919 + 13)),
      position: {
        x: Math.round(r * Math.cos(a) * 100) / 100,
        y: Math.round((rnd() - 0.5) * 2000 * 100) / 100,
        z: Math.round(r * Math.sin(a) * 100) / 100,
      },
      name: `${NAMES[i % NAMES.length]} ${i}`,
    });
  }
  return players;
}

/** The next frame: every player moved a little. */
export function moveFrame(players: WorldPlayer[], rnd: () => number): WorldFrame {
  const jitter = (v: number) => Math.round((v + (rnd() - 0.5) * 200) * 100) / 100;
  return {
    players: players.map((p) => ({
      ...p,
      position: { x: jitter(p.position.x), y: p.position.y, z: jitter(p.position.z) },
    })),
  };
}

export interface RecordedStream {
  bytes: Uint8Array;
  /** World frames in the stream (events named "pos"). */
  frames: number;
}

/**
 * An event stream of at least `targetBytes` bytes of `playersPerFrame`-player "pos" frames, with a
 * comment and a "ping" event every 50 frames, as the backend sends it.
 */
export function recordWorldStream(
  targetBytes: number,
  playersPerFrame = 200,
  seed = 7,
): RecordedStream {
  const rnd = prng(seed);
  let players = makePlayers(playersPerFrame, seed);
  const encoder = new TextEncoder();
  const parts: Uint8Array[] = [];
  let size = 0;
  let frames = 0;
  while (size < targetBytes) {
    const frame = moveFrame(players, rnd);
    players = frame.players;
    let text = `event: pos\ndata: ${JSON.stringify(frame)}\n\n`;
    if (frames % 50 === 49) text += `: keep-alive\n\nevent: ping\ndata: {}\n\n`;
    const bytes = encoder.encode(text);
    parts.push(bytes);
    size += bytes.length;
    frames++;
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const p of parts) {
    bytes.set(p, at);
    at += p.length;
  }
  return { bytes, frames };
}

/** Splits bytes into chunks of `size` bytes, as a network read would deliver them. */
export function chunked(bytes: Uint8Array, size: number): Uint8Array[] {
  const out: Uint8Array[] = [];
  for (let at = 0; at < bytes.length; at += size) out.push(bytes.subarray(at, at + size));
  return out;
}

/** The positions of everybody but `localId`, as the voice session hands them to the interest set. */
export function othersOf(frame: WorldFrame, localId: string): Map<string, WorldPosition> {
  const others = new Map<string, WorldPosition>();
  for (const p of frame.players) if (p.steam_id !== localId) others.set(p.steam_id, p.position);
  return others;
}
