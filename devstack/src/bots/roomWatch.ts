// The voice server is the truth about whether a bot is heard. The RTC library sometimes rebuilds
// a broken connection by itself and ends up outside the room, or inside it without its track,
// without ever telling the bot it was dropped. The supervisor therefore compares, every few
// seconds, the bots its processes report as talking with the participants the server lists, and
// has those that went missing join again.
import { ParticipantInfo_State, TrackType, type ParticipantInfo } from 'livekit-server-sdk';

/** A bot that joined a fresh visit this recently is not judged yet: the server may lag behind. */
export const joinGraceMs = 20_000;
/** Missing from this many checks in a row: one miss may be a listing taken mid-reconnect. */
export const missesToRejoin = 2;

/** The identities the server lists as connected and with a published audio track. */
export function voicedIn(participants: readonly ParticipantInfo[]): Set<string> {
  return new Set(
    participants
      .filter(
        (p) =>
          p.state !== ParticipantInfo_State.DISCONNECTED &&
          p.tracks.some((t) => t.type === TrackType.AUDIO),
      )
      .map((p) => p.identity),
  );
}

export class RoomWatch {
  private readonly misses = new Map<string, number>();

  constructor(
    private readonly graceMs = joinGraceMs,
    private readonly limit = missesToRejoin,
  ) {}

  /**
   * One check. `talking` holds the bots reported as joined (and not leaving), each with the time
   * of that report; `listed` the server's participants, as asked at `now` or later. Returns the bots to replace; each is forgotten until it joins again.
   */
  check(
    now: number,
    talking: ReadonlyMap<string, number>,
    listed: readonly ParticipantInfo[],
  ): string[] {
    const voiced = voicedIn(listed);
    for (const id of this.misses.keys()) if (!talking.has(id)) this.misses.delete(id);
    const lost: string[] = [];
    for (const [id, joinedAt] of talking) {
      if (voiced.has(id) || now - joinedAt < this.graceMs) {
        this.misses.delete(id);
        continue;
      }
      const misses = (this.misses.get(id) ?? 0) + 1;
      if (misses < this.limit) {
        this.misses.set(id, misses);
        continue;
      }
      this.misses.delete(id);
      lost.push(id);
    }
    return lost;
  }
}
