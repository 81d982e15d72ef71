/**
 * InterestSet.update + distanceGain + toAudioRelative for one world frame.
 * Goal: ≤ 0.2 ms for 200 players, ≤ 1 ms for 1000. Players are spread over a 150 m disc, so
 * about half of them are in the interest set and get a gain and a placement.
 */
import { bench, describe } from 'vitest';
import type { WorldFrame, WorldPosition } from '../services/world';
import { distanceGain, worldDistanceM } from '../voice/distance';
import { FacingTracker } from '../voice/facing';
import { InterestSet } from '../voice/interest';
import { makePlayers, moveFrame, othersOf, prng } from './fixtures';

/** One frame's proximity work: interest update, then gain and placement of every member. */
function processFrame(
  interest: InterestSet,
  facing: FacingTracker,
  local: WorldPosition,
  others: Map<string, WorldPosition>,
): number {
  let sink = 0;
  for (const id of interest.update(local, others)) {
    const position = others.get(id) as WorldPosition;
    const gain = distanceGain(worldDistanceM(local, position));
    sink += gain + facing.toAudioRelative(local, position).x;
  }
  return sink;
}

for (const n of [200, 1000]) {
  const rnd = prng(n);
  const first = moveFrame(makePlayers(n, n), rnd);
  // two frames in turn, so every update sees moved positions
  const frames: WorldFrame[] = [first, moveFrame(first.players, rnd)];
  const localId = first.players[0]!.steam_id;
  const prebuilt = frames.map((f) => othersOf(f, localId));
  const interest = new InterestSet();
  const facing = new FacingTracker();
  interest.update(first.players[0]!.position, prebuilt[0]!);
  const members = interest.members.size;
  let turn = 0;
  let sink = 0;

  describe(`one frame of ${n} players (${members} in the interest set)`, () => {
    bench('update + distanceGain + toAudioRelative', () => {
      const i = turn++ & 1;
      sink += processFrame(interest, facing, frames[i]!.players[0]!.position, prebuilt[i]!);
    });

    bench('the same, with building the map of the others from the frame', () => {
      const frame = frames[turn++ & 1];
      const local = frame!.players[0]!.position;
      sink += processFrame(interest, facing, local, othersOf(frame!, localId));
    });
  });
  if (Number.isNaN(sink)) throw new Error('unreachable');
}
