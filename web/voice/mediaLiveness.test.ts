import { describe, expect, it } from 'vitest';
import { MediaLiveness, type MediaSample } from './mediaLiveness';

type Voice = MediaSample['voices'][number];

/**
 * Readings once a second: `bytes` per second (0 = nothing received), the ICE state, and the
 * voices as [id, packets received this second, speaking].
 */
interface Second {
  bytes: number;
  ice?: string;
  voices?: [string, number, boolean][];
}

function run(seconds: Second[]): boolean[] {
  const liveness = new MediaLiveness();
  let bytes = 0;
  const packets = new Map<string, number>();
  return seconds.map((second, i) => {
    bytes += second.bytes;
    const voices: Voice[] = (second.voices ?? []).map(([id, more, speaking]) => {
      packets.set(id, (packets.get(id) ?? 0) + more);
      return { id, packets: packets.get(id)!, speaking };
    });
    return liveness.sample({
      at: i * 1000,
      bytesReceived: bytes,
      iceStates: [second.ice ?? 'connected'],
      voices,
    });
  });
}

const idle = { bytes: 34 };
const cut = { bytes: 0 };
const talking = (id: string, packets = 50): Second => ({
  bytes: 3000,
  voices: [[id, packets, true]],
});
const talkingUnheard = (id: string): Second => ({ bytes: 34, voices: [[id, 0, true]] });
const quiet = (id: string): Second => ({ bytes: 34, voices: [[id, 0, false]] });

describe('MediaLiveness', () => {
  it.each<[string, Second[], boolean[]]>([
    [
      'an idle link with the server’s checks stays alive',
      [idle, idle, idle, idle, idle],
      [false, false, false, false, false],
    ],
    [
      'nothing received for 3 s is dead, and bytes again bring it back',
      [idle, cut, cut, cut, cut, idle],
      [false, false, false, true, true, false],
    ],
    [
      'a gap shorter than 3 s is not',
      [idle, cut, cut, idle, cut, cut, idle],
      [false, false, false, false, false, false, false],
    ],
    [
      'ICE down is dead at once',
      [idle, { bytes: 34, ice: 'disconnected' }, { bytes: 34, ice: 'failed' }, idle],
      [false, true, true, false],
    ],
    [
      'ICE checking during a restart is not dead by itself',
      [idle, { bytes: 34, ice: 'checking' }, idle],
      [false, false, false],
    ],
    [
      'a talker the server hears, with nothing arriving, is dead after 2 s',
      [talking('b'), talkingUnheard('b'), talkingUnheard('b'), talkingUnheard('b'), talking('b')],
      [false, false, true, true, false],
    ],
    [
      'a quiet player sends nothing and that is fine',
      [talking('b'), quiet('b'), quiet('b'), quiet('b'), quiet('b')],
      [false, false, false, false, false],
    ],
    [
      'a player who starts talking gets 2 s before silence counts',
      [quiet('b'), quiet('b'), talkingUnheard('b'), talkingUnheard('b'), talkingUnheard('b')],
      [false, false, false, false, true],
    ],
  ])('%s', (_what, seconds, dead) => {
    expect(run(seconds)).toEqual(dead);
  });

  it('forgets a voice that went, so its return starts a fresh count', () => {
    const seconds: Second[] = [
      talking('b'),
      talkingUnheard('b'),
      idle,
      talkingUnheard('b'),
      talkingUnheard('b'),
    ];
    expect(run(seconds)).toEqual([false, false, false, false, false]);
  });
});
