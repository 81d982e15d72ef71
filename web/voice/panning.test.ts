import { describe, expect, it } from 'vitest';
import type { WorldPosition } from '../services/world';
import { FacingTracker } from './facing';
import {
  type ListenerLike,
  type PannerLike,
  azimuthLabel,
  configurePanner,
  placeListener,
  placePanner,
  setPannerPosition,
  toAudioRelative,
} from './panning';

const origin: WorldPosition = { x: 0, y: 0, z: 0 };
/** World position from metres. */
const m = (x: number, y: number, z: number): WorldPosition => ({
  x: x * 100,
  y: y * 100,
  z: z * 100,
});

/** A tracker that has moved along +z, so its heading is (0, 1). */
function movedAlongZ(): FacingTracker {
  const t = new FacingTracker();
  t.update(m(0, 0, 0), 0);
  t.update(m(0, 0, 1), 100);
  return t;
}

describe('placement and label examples', () => {
  it.each([
    // name, tracker, listener, source, x, y, z, azimuth, label, spatial panner position
    ['+x ahead', new FacingTracker(), origin, m(10, 0, 0), 0, 0, -2, 0, 'ahead'],
    ['+z right', new FacingTracker(), origin, m(0, 0, 10), 3, 0, 0, 90, 'RIGHT'],
    ['−z left', new FacingTracker(), origin, m(0, 0, -10), -3, 0, 0, -90, 'LEFT'],
    ['−x behind', new FacingTracker(), origin, m(-10, 0, 0), 0, 0, 2, 180, 'behind'],
    ['10 m ahead, 2 m up', new FacingTracker(), origin, m(10, 2, 0), 0, 0.1, -2, 0, 'ahead'],
    ['5 m straight above', new FacingTracker(), origin, m(0, 5, 0), 0, 250, -2, 0, 'ahead'],
    ['1.4 m ahead is here', new FacingTracker(), origin, m(1.4, 0, 0), 0, 0, -2, 0, 'here'],
    ['1.4 m right is here', new FacingTracker(), origin, m(0, 0, 1.4), 3, 0, 0, 90, 'here'],
    ['exactly 1.5 m gets a label', new FacingTracker(), origin, m(1.5, 0, 0), 0, 0, -2, 0, 'ahead'],
    ['heading +z: source on +x', movedAlongZ(), origin, m(10, 0, 0), -3, 0, 0, -90, 'LEFT'],
    ['heading +z: source on +z', movedAlongZ(), origin, m(0, 0, 10), 0, 0, -2, 0, 'ahead'],
    [
      'listener away from the origin',
      new FacingTracker(),
      m(100, 5, -40),
      m(100, 5, -30),
      3,
      0,
      0,
      90,
      'RIGHT',
    ],
  ])('%s', (_name, tracker, listener, source, x, y, z, az, label) => {
    const p = tracker.toAudioRelative(listener, source);
    expect(p.x).toBeCloseTo(x, 9);
    expect(p.y).toBeCloseTo(y, 9);
    expect(p.z).toBeCloseTo(z, 9);
    expect(p.azimuthDeg).toBeCloseTo(az, 9);
    expect(p.label).toBe(label);
    expect(p.distM).toBeCloseTo(
      Math.hypot(source.x - listener.x, source.y - listener.y, source.z - listener.z) / 100,
      9,
    );
    // with panning on the panner takes the placement; with it off it sits straight ahead
    const on = fakePanner(true);
    placePanner(on, p, true);
    expect([on.positionX?.value, on.positionY?.value, on.positionZ?.value]).toEqual([
      p.x,
      p.y,
      p.z,
    ]);
    const off = fakePanner(true);
    placePanner(off, p, false);
    expect([off.positionX?.value, off.positionY?.value, off.positionZ?.value]).toEqual([0, 0, -2]);
  });

  it('a source at the listener counts as straight ahead', () => {
    const p = toAudioRelative({ fx: 1, fz: 0 }, origin, origin);
    expect([p.x, p.y, p.z, p.distM, p.azimuthDeg, p.label]).toEqual([0, 0, -2, 0, 0, 'here']);
  });

  it('the placement lies on the circle of radius 2 with its right axis stretched by 1.5', () => {
    const p = toAudioRelative({ fx: 1, fz: 0 }, origin, m(3, 0, 4));
    expect(Math.hypot(p.x / 1.5, p.z)).toBeCloseTo(2, 12);
  });
});

describe('azimuthLabel', () => {
  it.each([
    [0, 'ahead'],
    [22.4999, 'ahead'],
    [22.5, 'ahead-right'],
    [67.5, 'RIGHT'],
    [90, 'RIGHT'],
    [112.5, 'behind-right'],
    [157.5, 'behind'],
    [180, 'behind'],
    [-180, 'behind'],
    [202.5, 'behind-left'],
    [247.5, 'LEFT'],
    [292.5, 'ahead-left'],
    [337.4999, 'ahead-left'],
    [337.5, 'ahead'],
    [-22.5, 'ahead'],
    [-22.6, 'ahead-left'],
    [-90, 'LEFT'],
    [-135, 'behind-left'],
    [450, 'RIGHT'],
    [-450, 'LEFT'],
  ])('%s° → %s', (az, label) => {
    expect(azimuthLabel(az, 10)).toBe(label);
  });

  it('is "here" below 1.5 m whatever the angle, a direction from 1.5 m on', () => {
    for (const az of [-170, -90, 0, 45, 90, 180]) expect(azimuthLabel(az, 1.4999)).toBe('here');
    expect(azimuthLabel(90, 1.5)).toBe('RIGHT');
  });
});

interface FakeParam {
  value: number;
}
type FakePanner = PannerLike & { calls: number[][] };

function fakePanner(withParams: boolean): FakePanner {
  const calls: number[][] = [];
  const param = (): FakeParam => ({ value: NaN });
  return {
    panningModel: 'HRTF',
    distanceModel: 'inverse',
    refDistance: 0,
    maxDistance: 0,
    rolloffFactor: 9,
    coneInnerAngle: 0,
    coneOuterAngle: 0,
    coneOuterGain: 0,
    ...(withParams
      ? { positionX: param(), positionY: param(), positionZ: param() }
      : { setPosition: (x: number, y: number, z: number) => void calls.push([x, y, z]) }),
    calls,
  };
}

describe('Web Audio helpers', () => {
  it('configurePanner sets the fixed parameters', () => {
    const p = fakePanner(true);
    configurePanner(p);
    expect(p).toMatchObject({
      panningModel: 'equalpower',
      distanceModel: 'linear',
      refDistance: 1,
      maxDistance: 10000,
      rolloffFactor: 0,
      coneInnerAngle: 360,
      coneOuterAngle: 360,
      coneOuterGain: 1,
    });
  });

  it('setPannerPosition uses the AudioParams when present, else setPosition', () => {
    const withParams = fakePanner(true);
    setPannerPosition(withParams, 1, 2, 3);
    expect([withParams.positionX?.value, withParams.positionY?.value]).toEqual([1, 2]);
    expect(withParams.positionZ?.value).toBe(3);
    const legacy = fakePanner(false);
    setPannerPosition(legacy, 4, 5, 6);
    placePanner(legacy, { x: 7, y: 8, z: 9 }, false);
    expect(legacy.calls).toEqual([
      [4, 5, 6],
      [0, 0, -2],
    ]);
  });

  it('placeListener sets the fixed pose, and leaves a listener without positionX alone', () => {
    const names = ['positionX', 'positionY', 'positionZ', 'forwardX', 'forwardY', 'forwardZ'];
    const all = [...names, 'upX', 'upY', 'upZ'];
    const listener = Object.fromEntries(all.map((n) => [n, { value: 42 }]));
    placeListener({ listener });
    expect(all.map((n) => listener[n]!.value)).toEqual([0, 0, 0, 0, 0, -1, 0, 1, 0]);
    const legacy: ListenerLike & { setPosition(): void } = { setPosition: () => undefined };
    expect(() => placeListener({ listener: legacy })).not.toThrow();
  });

  it('works on real-shaped nodes of the DOM typings', () => {
    // compile-time check: a PannerNode and an AudioContext are accepted
    const accept = (ctx: AudioContext, panner: PannerNode) => {
      configurePanner(panner);
      placeListener(ctx);
      setPannerPosition(panner, 0, 0, -2);
    };
    expect(typeof accept).toBe('function');
  });
});
