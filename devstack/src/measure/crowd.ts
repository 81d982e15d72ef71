/**
 * A crowd laid out like a busy game server: groups of 5–20 players standing within 30 m of their
 * group's centre, group centres 400 m apart, so each player hears exactly its own group (everyone
 * within 125 m). Every `talkEvery`-th player talks. Seeded, so every run lays out the same crowd.
 */
export interface CrowdMember {
  identity: string;
  group: number;
  talking: boolean;
  x: number;
  z: number;
}

export const HEARING_M = 125;

function seeded(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

export function layCrowd(count: number, talkEvery: number, seed = 7): CrowdMember[] {
  const random = seeded(seed);
  const members: CrowdMember[] = [];
  for (let group = 0; members.length < count; group++) {
    const size = Math.min(count - members.length, 5 + Math.floor(random() * 16));
    const cx = (group % 10) * 400;
    const cz = Math.floor(group / 10) * 400;
    for (let i = 0; i < size; i++) {
      const angle = random() * 2 * Math.PI;
      const r = random() * 30;
      const n = members.length;
      members.push({
        identity: `crowd-${n}`,
        group,
        talking: n % talkEvery === 0,
        x: cx + r * Math.cos(angle),
        z: cz + r * Math.sin(angle),
      });
    }
  }
  return members;
}

/** The talkers `listener` hears: everyone talking within 125 m but itself. */
export function heardBy(listener: CrowdMember, crowd: readonly CrowdMember[]): string[] {
  return crowd
    .filter(
      (m) =>
        m.talking &&
        m.identity !== listener.identity &&
        Math.hypot(m.x - listener.x, m.z - listener.z) <= HEARING_M,
    )
    .map((m) => m.identity);
}

/** Streams the voice server forwards: one per talker and listener in its range. */
export function forwardedStreams(crowd: readonly CrowdMember[]): number {
  return crowd.reduce((sum, m) => sum + heardBy(m, crowd).length, 0);
}
