import type { WorldPosition } from '../services/world';
import { UNITS_TO_METRES } from './distance';

/** Unit heading on the x–z plane (world axes). */
export interface Heading {
  fx: number;
  fz: number;
}

/** Where to put a panner for one source, relative to the listener's heading. */
export interface RelativePlacement {
  x: number;
  y: number;
  z: number;
  /** Straight-line distance listener–source in metres. */
  distM: number;
  /** Direction relative to the heading, −180..180: 0 ahead, positive right, negative left. */
  azimuthDeg: number;
  label: string;
}

/** Radius of the circle the sources are placed on (audio space). */
export const PLACEMENT_RADIUS = 2;
/** Stretch of the right axis, widening every source that is not straight ahead or behind. */
export const RIGHT_AXIS_STRETCH = 1.5;
/** Factor of the elevation term. */
export const VERTICAL_FACTOR = 0.5;
/** Floor of the horizontal distance in the elevation term (m). */
export const VERTICAL_MIN_HORIZONTAL_M = 0.01;
/** Below this horizontal distance a source counts as straight ahead (m). */
export const AHEAD_EPSILON_M = 0.0001;
/** Below this distance the label is "here" (m). */
export const HERE_DISTANCE_M = 1.5;
/** Panner position of a centred source: straight ahead. */
export const CENTRED_POSITION = { x: 0, y: 0, z: -PLACEMENT_RADIUS } as const;

/**
 * Turns a source's world position into a panner placement relative to the listener and the
 * heading (x–z plane). Audio space: listener at the origin looking along −z, +x to the right.
 */
export function toAudioRelative(
  heading: Heading,
  listener: WorldPosition,
  source: WorldPosition,
): RelativePlacement {
  const a = (source.x - listener.x) * UNITS_TO_METRES;
  const r = (source.y - listener.y) * UNITS_TO_METRES;
  const q = (source.z - listener.z) * UNITS_TO_METRES;
  const { fx, fz } = heading;
  const f = a * fx + q * fz;
  const s = a * -fz + q * fx;
  const h = Math.sqrt(f * f + s * s);
  let x: number;
  let z: number;
  if (h < AHEAD_EPSILON_M) {
    x = 0;
    z = -PLACEMENT_RADIUS;
  } else {
    const k = PLACEMENT_RADIUS / h;
    x = s * k * RIGHT_AXIS_STRETCH;
    z = -f * k;
  }
  const y = r === 0 ? 0 : (r / Math.max(h, VERTICAL_MIN_HORIZONTAL_M)) * VERTICAL_FACTOR;
  const distM = Math.sqrt(a * a + r * r + q * q);
  const azimuthDeg = (Math.atan2(s, f) * 180) / Math.PI;
  return { x, y, z, distM, azimuthDeg, label: azimuthLabel(azimuthDeg, distM) };
}

const LABELS = [
  'ahead',
  'ahead-right',
  'RIGHT',
  'behind-right',
  'behind',
  'behind-left',
  'LEFT',
  'ahead-left',
] as const;

/** Debug label of a direction: "here" closer than 1.5 m, else one of eight 45° sectors. */
export function azimuthLabel(azimuthDeg: number, distM: number): string {
  if (distM < HERE_DISTANCE_M) return 'here';
  const n = ((azimuthDeg % 360) + 360) % 360;
  if (n < 22.5 || n >= 337.5) return LABELS[0]!;
  return LABELS[Math.floor((n - 22.5) / 45) + 1]!;
}

/** The parts of an AudioParam this module writes. */
export interface ParamLike {
  value: number;
}

/** The panner parameters this module sets; a real PannerNode satisfies it. */
export interface PannerLike {
  panningModel: PanningModelType;
  distanceModel: DistanceModelType;
  refDistance: number;
  maxDistance: number;
  rolloffFactor: number;
  coneInnerAngle: number;
  coneOuterAngle: number;
  coneOuterGain: number;
  positionX?: ParamLike;
  positionY?: ParamLike;
  positionZ?: ParamLike;
  setPosition?(x: number, y: number, z: number): void;
}

/** An AudioListener, which may lack the AudioParam form of its pose in older engines. */
export interface ListenerLike {
  positionX?: ParamLike;
  positionY?: ParamLike;
  positionZ?: ParamLike;
  forwardX?: ParamLike;
  forwardY?: ParamLike;
  forwardZ?: ParamLike;
  upX?: ParamLike;
  upY?: ParamLike;
  upZ?: ParamLike;
}

/** Fixed parameters of a new panner: equal-power panning, no distance or cone attenuation. */
export function configurePanner(panner: PannerLike): void {
  panner.panningModel = 'equalpower';
  panner.distanceModel = 'linear';
  panner.refDistance = 1;
  panner.maxDistance = 10000;
  panner.rolloffFactor = 0;
  panner.coneInnerAngle = 360;
  panner.coneOuterAngle = 360;
  panner.coneOuterGain = 1;
}

/** Listener at the origin looking along −z with +y up (left alone when it lacks `positionX`). */
export function placeListener(ctx: { listener: ListenerLike }): void {
  const l = ctx.listener;
  if (!l.positionX) return;
  setParams(l.positionX, l.positionY, l.positionZ, 0, 0, 0);
  setParams(l.forwardX, l.forwardY, l.forwardZ, 0, 0, -1);
  setParams(l.upX, l.upY, l.upZ, 0, 1, 0);
}

/** Sets a panner's position at once (AudioParams when present, else the legacy `setPosition`). */
export function setPannerPosition(panner: PannerLike, x: number, y: number, z: number): void {
  if (panner.positionX) {
    setParams(panner.positionX, panner.positionY, panner.positionZ, x, y, z);
  } else {
    panner.setPosition?.(x, y, z);
  }
}

/** Positions a panner at the placement when spatial, else straight ahead at (0, 0, −2). */
export function placePanner(
  panner: PannerLike,
  placement: Pick<RelativePlacement, 'x' | 'y' | 'z'>,
  spatial: boolean,
): void {
  const p = spatial ? placement : CENTRED_POSITION;
  setPannerPosition(panner, p.x, p.y, p.z);
}

function setParams(
  px: ParamLike | undefined,
  py: ParamLike | undefined,
  pz: ParamLike | undefined,
  x: number,
  y: number,
  z: number,
): void {
  if (px) px.value = x;
  if (py) py.value = y;
  if (pz) pz.value = z;
}
