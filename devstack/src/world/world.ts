import { Random } from './random.js';
import { rosterEntry } from './roster.js';
import { newWanderer, placeAt, rehome, stepWanderer, type Wanderer } from './wander.js';
import type { Position, WorldFrame, WorldPlayer } from './types.js';

export type PlayerKind = 'sim' | 'human';

interface Entity {
  steamId: string;
  name: string;
  kind: PlayerKind;
  position: Position;
  wanderer?: Wanderer;
  silent?: boolean;
}

export interface PlayerState {
  steam_id: string;
  name: string;
  kind: PlayerKind;
  online: boolean;
  position: Position;
  /** A simulated player whose bot joins the voice room but never says anything. */
  silent?: boolean;
}

/**
 * Everyone in the simulated game world. Simulated players are always present; a signed-in
 * person's player is present while at least one of their world streams is open.
 */
export class World {
  private readonly entities = new Map<string, Entity>();
  private readonly streamsOpen = new Map<string, number>();
  private paused = false;
  private rng: Random;

  constructor(
    private readonly defaultSimPlayers: number,
    private readonly seed = 1,
  ) {
    this.rng = new Random(seed);
    this.reset();
  }

  /** Back to the start: the default simulated players at their homes, running. */
  reset(): void {
    for (const [id, e] of this.entities) if (e.kind === 'sim') this.entities.delete(id);
    this.rng = new Random(this.seed);
    this.paused = false;
    for (let i = 0; i < this.defaultSimPlayers; i++) this.addSim({ index: i });
  }

  isPaused(): boolean {
    return this.paused;
  }

  setPaused(paused: boolean): void {
    this.paused = paused;
  }

  tick(dtS: number): void {
    if (this.paused) return;
    for (const e of this.entities.values()) {
      if (e.wanderer) e.position = stepWanderer(e.wanderer, e.position, dtS, this.rng);
    }
  }

  frame(): WorldFrame {
    const players: WorldPlayer[] = [];
    for (const e of this.entities.values()) {
      if (e.kind === 'human' && !this.isOnline(e.steamId)) continue;
      players.push({ steam_id: e.steamId, position: { ...e.position }, name: e.name });
    }
    return { players };
  }

  list(): PlayerState[] {
    return [...this.entities.values()].map((e) => ({
      steam_id: e.steamId,
      name: e.name,
      kind: e.kind,
      online: e.kind === 'sim' || this.isOnline(e.steamId),
      position: { ...e.position },
      ...(e.silent ? { silent: true } : {}),
    }));
  }

  get(steamId: string): PlayerState | undefined {
    return this.list().find((p) => p.steam_id === steamId);
  }

  /**
   * Adds a simulated player: the next free roster slot unless an index is given. Near ones roam
   * within earshot of the spawn point, the rest far away.
   */
  addSim(
    options: { index?: number; name?: string; position?: Position; silent?: boolean } = {},
  ): PlayerState {
    const index = options.index ?? this.nextFreeRosterIndex();
    const entry = rosterEntry(index);
    if (this.entities.has(entry.steamId)) throw new Error(`player ${entry.steamId} exists`);
    const [homeX, homeZ, radius] = homeFor(index, this.rng);
    const wanderer = newWanderer(homeX, homeZ, radius);
    const position = options.position ?? placeAt(homeX, homeZ);
    if (options.position) rehome(wanderer, position);
    this.entities.set(entry.steamId, {
      steamId: entry.steamId,
      name: options.name?.trim() || entry.name,
      kind: 'sim',
      position,
      wanderer,
      silent: options.silent === true,
    });
    return this.get(entry.steamId)!;
  }

  removeSim(steamId: string): boolean {
    const e = this.entities.get(steamId);
    if (!e || e.kind !== 'sim') return false;
    this.entities.delete(steamId);
    return true;
  }

  /** Makes sure a signed-in person has a player, placed near the spawn point the first time. */
  ensureHuman(steamId: string, name: string): void {
    const existing = this.entities.get(steamId);
    if (existing) {
      existing.name = name;
      return;
    }
    const position = placeAt(this.rng.between(-3, 3), this.rng.between(-3, 3));
    this.entities.set(steamId, { steamId, name, kind: 'human', position });
  }

  /** Puts any known player somewhere; false for an unknown id. */
  place(steamId: string, position: Position): boolean {
    const e = this.entities.get(steamId);
    if (!e) return false;
    e.position = { ...position };
    if (e.wanderer) rehome(e.wanderer, e.position);
    return true;
  }

  streamOpened(steamId: string): void {
    this.streamsOpen.set(steamId, (this.streamsOpen.get(steamId) ?? 0) + 1);
  }

  streamClosed(steamId: string): void {
    const left = (this.streamsOpen.get(steamId) ?? 1) - 1;
    if (left > 0) this.streamsOpen.set(steamId, left);
    else this.streamsOpen.delete(steamId);
  }

  private isOnline(steamId: string): boolean {
    return (this.streamsOpen.get(steamId) ?? 0) > 0;
  }

  private nextFreeRosterIndex(): number {
    let index = 0;
    while (this.entities.has(rosterEntry(index).steamId)) index++;
    return index;
  }
}

/**
 * Home area (metres) of the index-th simulated player (index 0 has the Steam id …001): the even
 * indices and index 1 near spawn, so …001, …002, …003, …005, …007 are always within earshot there;
 * the other odd indices (…004, …006, …) far out.
 */
function homeFor(index: number, rng: Random): [number, number, number] {
  const angle = rng.between(0, 2 * Math.PI);
  const near = index % 2 === 0 || index === 1;
  const distance = near ? 12 + (index % 6) * 9 : rng.between(180, 420);
  return [Math.cos(angle) * distance, Math.sin(angle) * distance, near ? 20 : 60];
}
