import type { WorldPosition } from '../services/world';
import { distanceGain, worldDistanceM } from './distance';
import type { FacingTracker } from './facing';
import { placePanner, setPannerPosition } from './panning';
import type { RemoteVoice } from './remoteVoice';
import type { NearbyPlayer } from './voiceTypes';

/** Where a voice without a position goes: straight ahead, and silent anyway. */
export const MISSING_PLAYER_POSITION = { x: 0, y: 0, z: -12 } as const;

export interface MixInputs {
  listener: WorldPosition;
  facing: FacingTracker;
  spatial: boolean;
}

/**
 * Sets one voice's panner and gain from the latest frame: gain = distance gain × player volume.
 * A player missing from the frame is silenced at once rather than left at its last loudness.
 */
export function mixRemote(
  record: RemoteVoice,
  position: WorldPosition | undefined,
  volume: number,
  inputs: MixInputs,
): void {
  const { panner, gain } = record;
  if (!panner || !gain) return;
  if (!position) {
    const p = MISSING_PLAYER_POSITION;
    setPannerPosition(panner, p.x, p.y, p.z);
    gain.gain.value = 0;
    record.lastGain = 0;
    record.lastDistM = null;
    record.lastDirection = null;
    record.lastAzimuth = null;
    return;
  }
  const placement = inputs.facing.toAudioRelative(inputs.listener, position);
  const value = distanceGain(placement.distM) * volume;
  placePanner(panner, placement, inputs.spatial);
  record.lastDirection = inputs.spatial ? placement.label : null;
  record.lastAzimuth = inputs.spatial ? placement.azimuthDeg : null;
  gain.gain.value = value;
  record.lastGain = value;
  record.lastDistM = placement.distM;
}

export interface NearbyInputs {
  members: Iterable<string>;
  localSteamId: string;
  positions: ReadonlyMap<string, WorldPosition>;
  names: ReadonlyMap<string, string>;
  volumeOf: (id: string) => number;
  hasAudio: (id: string) => boolean;
  talking: (id: string) => boolean;
}

/** The interest set with distances, nearest first; unknown distances last; ties keep set order. */
export function nearbyPlayers(inputs: NearbyInputs): NearbyPlayer[] {
  const local = inputs.positions.get(inputs.localSteamId);
  const list: NearbyPlayer[] = [];
  for (const id of inputs.members) {
    if (id === inputs.localSteamId) continue;
    const position = inputs.positions.get(id);
    const distM = local && position ? worldDistanceM(local, position) : null;
    const volume = inputs.volumeOf(id);
    list.push({
      steamId: id,
      name: inputs.names.get(id) ?? null,
      distM,
      volume,
      hasAudio: inputs.hasAudio(id),
      talking: inputs.talking(id),
      gain: distM === null ? 0 : distanceGain(distM) * volume,
    });
  }
  // Array.prototype.sort is stable, so equal keys keep the set's (frame) order.
  return list.sort(byDistance);
}

function byDistance(a: NearbyPlayer, b: NearbyPlayer): number {
  if (a.distM === null) return b.distM === null ? 0 : 1;
  if (b.distM === null) return -1;
  return a.distM - b.distM;
}
