import { describe, expect, it } from 'vitest';
import { SoloTestSpeaker } from './soloTestSpeaker';
import { FakeAudioContext, asReal } from './test-support/fakeAudio';

const PIN = { x: 1000, y: 50, z: -300 };
const metresAlongX = (m: number) => ({ ...PIN, x: PIN.x + m * 100 });

function speaker() {
  const contexts: FakeAudioContext[] = [];
  const s = new SoloTestSpeaker(() => {
    const ctx = new FakeAudioContext();
    contexts.push(ctx);
    return asReal<AudioContext>(ctx);
  });
  return { s, contexts };
}

describe('SoloTestSpeaker', () => {
  it('plays a wobbling triangle tone through panner and gain, 0.45 at the pin', async () => {
    const { s, contexts } = speaker();
    await s.start(PIN);
    const ctx = contexts[0];
    const [tone, lfo] = ctx!.oscillators;
    expect([tone!.type, tone!.frequency.value, tone!.started]).toEqual(['triangle', 330, true]);
    expect([lfo!.type, lfo!.frequency.value, lfo!.started]).toEqual(['sine', 2.5, true]);
    const [depth, out] = ctx!.gains;
    expect(depth!.gain.value).toBe(40);
    expect(depth!.outputs.has(tone!.frequency)).toBe(true);
    expect(out!.outputs.has(ctx!.destination)).toBe(true);
    expect([s.active, s.distanceM(), s.currentGain(), s.directionLabel()]).toEqual([
      true,
      0,
      0.45,
      'here',
    ]);
    expect(s.pinnedPos).toEqual(PIN);
    expect(s.pinnedPos).not.toBe(s.pinned);
  });

  it.each([
    [12, 0.3825],
    [20, 0.2328],
    [100, 0],
    [150, 0],
  ])('at %s m from the pin the gain is %s', async (m, gain) => {
    const { s, contexts } = speaker();
    await s.start(PIN);
    s.updateListener(metresAlongX(m));
    expect(s.currentGain()).toBeCloseTo(gain, 4);
    expect(contexts[0]!.gains[1]!.gain.value).toBeCloseTo(gain, 4);
    expect(s.distanceM()).toBeCloseTo(m, 6);
  });

  it('centres the tone with panning off', async () => {
    const { s, contexts } = speaker();
    await s.start(PIN, { spatial3d: false });
    s.updateListener({ ...PIN, z: PIN.z + 2000 });
    expect(s.azimuthDeg()).toBeNull();
    expect(s.directionLabel()).toBe('centered');
    expect(contexts[0]!.panners[0]!.position).toEqual([0, 0, -2]);
    s.setSpatial3d(true);
    expect(s.directionLabel()).toBe('LEFT');
    expect(s.azimuthDeg()).toBeCloseTo(-90, 6);
  });

  it('learns its heading from the listener’s movement', async () => {
    const { s } = speaker();
    await s.start(PIN);
    s.updateListener(PIN);
    expect(s.facingReady()).toBe(false);
    s.updateListener(metresAlongX(-1));
    expect(s.facingReady()).toBe(true);
  });

  it('after stop keeps only the last gain', async () => {
    const { s, contexts } = speaker();
    await s.start(PIN);
    s.updateListener(metresAlongX(12));
    await s.stop();
    expect(contexts[0]!.closed).toBe(true);
    expect(contexts[0]!.oscillators.every((o) => o.stopped)).toBe(true);
    expect([s.active, s.pinnedPos, s.distanceM(), s.directionLabel()]).toEqual([
      false,
      null,
      null,
      '',
    ]);
    expect(s.currentGain()).toBeCloseTo(0.3825, 6);
    await s.stop();
  });

  it('a second start begins afresh in a new context', async () => {
    const { s, contexts } = speaker();
    await s.start(PIN);
    await s.start(metresAlongX(50));
    expect(contexts[0]!.closed).toBe(true);
    expect(contexts).toHaveLength(2);
    expect(s.currentGain()).toBe(0.45);
  });
});
