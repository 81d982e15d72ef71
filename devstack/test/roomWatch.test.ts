import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { ParticipantInfo, ParticipantInfo_State, TrackInfo, TrackType } from 'livekit-server-sdk';
import { RoomWatch } from '../src/bots/roomWatch.js';

const grace = 20_000;
const bot = '76561199000000001';

/** How the server lists the bot: with its voice, in the room without a track, or not at all. */
type Listed = 'voiced' | 'trackless' | 'video only' | 'disconnected' | 'absent';

function listing(identity: string, listed: Listed): ParticipantInfo[] {
  if (listed === 'absent') return [];
  const tracks =
    listed === 'trackless'
      ? []
      : [new TrackInfo({ type: listed === 'video only' ? TrackType.VIDEO : TrackType.AUDIO })];
  const state =
    listed === 'disconnected' ? ParticipantInfo_State.DISCONNECTED : ParticipantInfo_State.ACTIVE;
  return [new ParticipantInfo({ identity, state, tracks })];
}

/** One check: since when the bot reports talking (undefined: left, leaving or rejoining). */
interface Round {
  joinedAgoMs?: number;
  listed: Listed;
  rejoin: boolean;
}

const old = 60_000;
const cases: { name: string; rounds: Round[] }[] = [
  {
    name: 'joined recently and not listed yet: no action, however often',
    rounds: [
      { joinedAgoMs: 1_000, listed: 'absent', rejoin: false },
      { joinedAgoMs: 5_000, listed: 'absent', rejoin: false },
      { joinedAgoMs: 19_000, listed: 'trackless', rejoin: false },
    ],
  },
  {
    name: 'missing once: no action',
    rounds: [{ joinedAgoMs: old, listed: 'absent', rejoin: false }],
  },
  {
    name: 'missing twice in a row: rejoin, then forgotten until it joins again',
    rounds: [
      { joinedAgoMs: old, listed: 'absent', rejoin: false },
      { joinedAgoMs: old, listed: 'absent', rejoin: true },
      { listed: 'absent', rejoin: false },
      { joinedAgoMs: 1_000, listed: 'absent', rejoin: false },
    ],
  },
  ...(['trackless', 'video only', 'disconnected'] as const).map((listed) => ({
    name: `listed ${listed} counts as missing`,
    rounds: [
      { joinedAgoMs: old, listed, rejoin: false },
      { joinedAgoMs: old, listed, rejoin: true },
    ],
  })),
  {
    name: 'missing, heard again, missing: the count starts over',
    rounds: [
      { joinedAgoMs: old, listed: 'absent', rejoin: false },
      { joinedAgoMs: old, listed: 'voiced', rejoin: false },
      { joinedAgoMs: old, listed: 'trackless', rejoin: false },
      { joinedAgoMs: old, listed: 'absent', rejoin: true },
    ],
  },
  {
    name: 'missing across the end of the grace period: only misses after it count',
    rounds: [
      { joinedAgoMs: 15_000, listed: 'absent', rejoin: false },
      { joinedAgoMs: 20_000, listed: 'absent', rejoin: false },
      { joinedAgoMs: 25_000, listed: 'absent', rejoin: true },
    ],
  },
  {
    name: 'left or leaving between two misses: ignored, and a later join starts afresh',
    rounds: [
      { joinedAgoMs: old, listed: 'absent', rejoin: false },
      { listed: 'absent', rejoin: false },
      { joinedAgoMs: 30_000, listed: 'absent', rejoin: false },
      { joinedAgoMs: 35_000, listed: 'absent', rejoin: true },
    ],
  },
  {
    name: 'heard all along: no action',
    rounds: [
      { joinedAgoMs: old, listed: 'voiced', rejoin: false },
      { joinedAgoMs: old, listed: 'voiced', rejoin: false },
    ],
  },
];

describe('the room watch decides which bots lost their voice', () => {
  for (const { name, rounds } of cases) {
    it(name, () => {
      const watch = new RoomWatch(grace, 2);
      const now = 1_000_000;
      rounds.forEach((round, i) => {
        const talking = new Map<string, number>();
        if (round.joinedAgoMs !== undefined) talking.set(bot, now - round.joinedAgoMs);
        const lost = watch.check(now, talking, listing(bot, round.listed));
        assert.deepEqual(lost, round.rejoin ? [bot] : [], `round ${i + 1}`);
      });
    });
  }

  it('judges each bot on its own, and ignores participants that are no bot of ours', () => {
    const watch = new RoomWatch(grace, 2);
    const talking = new Map([
      ['a', 0],
      ['b', 0],
      ['c', 50_000],
    ]);
    const listed = [...listing('b', 'voiced'), ...listing('human', 'voiced')];
    assert.deepEqual(watch.check(60_000, talking, listed), []);
    assert.deepEqual(watch.check(65_000, talking, listed), ['a']);
  });
});
