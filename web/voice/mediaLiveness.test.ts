import { describe, expect, it } from 'vitest';
import { MediaLiveness, type MediaSample } from './mediaLiveness';

/**
 * Readings every 500 ms, one letter each:
 * '+' bytes arrive, '-' nothing arrives, 'd'/'f'/'c' bytes arrive but ICE is disconnected /
 * failed / checking, and for a received voice "b" (bytes arriving too): 'T' talking and heard,
 * 't' talking (the server says so) and nothing of it arrives, 'q' quiet, 'x' no longer received.
 * The answer has one letter per reading: 'D' dead, '.' alive, '?' not known yet.
 */
function run(readings: string): string {
  const liveness = new MediaLiveness();
  let bytes = 1000;
  let packets = 0;
  const ice: Record<string, string> = { d: 'disconnected', f: 'failed', c: 'checking' };
  return [...readings]
    .map((c, i) => {
      if (c !== '-') bytes += 34;
      if (c === 'T') packets += 25;
      const voices: MediaSample['voices'] = 'Ttq'.includes(c)
        ? [{ id: 'b', packets, speaking: c !== 'q' }]
        : [];
      const dead = liveness.sample({
        at: i * 500,
        bytesReceived: bytes,
        iceStates: [ice[c] ?? 'connected'],
        voices,
      });
      return { dead: 'D', alive: '.', unsure: '?' }[dead];
    })
    .join('');
}

describe('MediaLiveness', () => {
  it.each([
    ['an idle link with the server’s checks stays alive', '++++++++', '?.......'],
    ['nothing for 2.5 s is dead, and bytes again bring it back', '++------+', '?.....DD.'],
    ['a gap shorter than 2.5 s is not', '++----+----+', '?...........'],
    ['nothing from the start is dead after 2.5 s, not alive before', '-------', '?????DD'],
    ['ICE down is dead at once', '++df+', '?.DD.'],
    ['ICE checking during a restart is not dead by itself', '++cc+', '?....'],
    ['a talker heard by the server, nothing arriving: dead after 1.5 s', '+TTttttT', '?....DD.'],
    ['a quiet player sends nothing, and that is fine', '+TTqqqqqq', '?........'],
    ['a player who starts talking gets 1.5 s before silence counts', '+qqtttt', '?.....D'],
    ['a voice that went and comes back starts a fresh count', '+Ttxtt', '?.....'],
  ])('%s', (_what, readings, dead) => {
    expect(run(readings)).toBe(dead);
  });
});
