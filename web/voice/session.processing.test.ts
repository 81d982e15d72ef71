// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import type { MicProcessing } from '../services/micProcessing';
import { processingSteps } from './micProcessingSteps';
import { SuppressionProcessor } from './suppressionProcessor';
import { fakeSession, flush } from './test-support/fakeSession';

const ALL_ON: MicProcessing = {
  noiseSuppression: true,
  echoCancellation: true,
  autoGainControl: true,
};
const with_ = (patch: Partial<MicProcessing>): MicProcessing => ({ ...ALL_ON, ...patch });

describe('processingSteps', () => {
  it.each<[string, MicProcessing, MicProcessing, ReturnType<typeof processingSteps>]>([
    ['nothing changed', ALL_ON, ALL_ON, { reacquire: false, processor: 'keep' }],
    [
      'suppression off',
      ALL_ON,
      with_({ noiseSuppression: false }),
      { reacquire: true, processor: 'detach' },
    ],
    [
      'suppression on',
      with_({ noiseSuppression: false }),
      ALL_ON,
      { reacquire: true, processor: 'attach' },
    ],
    [
      'echo cancellation off',
      ALL_ON,
      with_({ echoCancellation: false }),
      { reacquire: true, processor: 'keep' },
    ],
    [
      'gain control off',
      ALL_ON,
      with_({ autoGainControl: false }),
      { reacquire: true, processor: 'keep' },
    ],
    [
      'gain control on while suppression stays off',
      { noiseSuppression: false, echoCancellation: true, autoGainControl: false },
      { noiseSuppression: false, echoCancellation: true, autoGainControl: true },
      { reacquire: true, processor: 'keep' },
    ],
  ])('%s', (_name, previous, next, steps) => {
    expect(processingSteps(previous, next)).toEqual(steps);
  });
});

async function connected(options: Partial<MicProcessing> = {}) {
  const t = fakeSession();
  await t.session.connect('ws://lk', 'tok', '1', { talkMode: 'vad', ...options });
  return { ...t, track: t.tracks[0]! };
}

describe('microphone processing of a session', () => {
  it.each<[string, Partial<MicProcessing>, boolean]>([
    ['defaults: everything on, RNNoise on the track and before the meter', {}, true],
    ['suppression off: the engine alone, nothing in between', { noiseSuppression: false }, false],
  ])('%s', async (_name, options, suppressed) => {
    const t = await connected(options);
    const engine = { ...ALL_ON, ...options };
    expect(t.deps.createLocalAudioTrack).toHaveBeenCalledWith(engine);
    // the meter measures the capture before RNNoise, never the processed (gated) track
    expect(t.deps.monitorStream).toHaveBeenCalledWith(t.track.captured);
    expect(t.track.processor instanceof SuppressionProcessor).toBe(suppressed);
    if (suppressed) expect(t.track.audioContext).toBe(t.ctx);
    // the monitor's own suppressor, feeding the level processor
    expect(t.suppressors).toHaveLength(suppressed ? 1 : 0);
    if (suppressed) expect([...t.suppressors[0]!.node.outputs]).toEqual([t.levelNodes.at(-1)]);
  });

  it.each<[string, Partial<MicProcessing>, Partial<MicProcessing>, string[]]>([
    ['suppression off', {}, { noiseSuppression: false }, ['stopProcessor', 'restartTrack']],
    ['suppression on', { noiseSuppression: false }, {}, ['restartTrack', 'setProcessor']],
    ['echo cancellation off', {}, { echoCancellation: false }, ['restartTrack']],
    ['gain control off', {}, { autoGainControl: false }, ['restartTrack']],
  ])(
    'applies "%s" to the live track in place, and the meter follows',
    async (_n, from, to, calls) => {
      const t = await connected(from);
      const before = t.track.processingCalls.length;
      const monitors = vi.mocked(t.deps.monitorStream).mock.calls.length;
      const next = { ...ALL_ON, ...to };
      await t.session.setMicProcessing(next);
      await flush();
      expect(t.track.processingCalls.slice(before)).toEqual(calls);
      expect(t.track.restartTrack).toHaveBeenLastCalledWith(next);
      expect(t.tracks).toHaveLength(1);
      expect(t.room.localParticipant.publishTrack).toHaveBeenCalledTimes(1);
      expect(vi.mocked(t.deps.monitorStream).mock.calls.length).toBe(monitors + 1);
      expect(t.deps.monitorStream).toHaveBeenLastCalledWith(t.track.captured);
      expect(t.track.processor instanceof SuppressionProcessor).toBe(next.noiseSuppression);
    },
  );

  it('stores a change made before connecting for the next track', async () => {
    const t = fakeSession();
    await t.session.setMicProcessing(with_({ autoGainControl: false }));
    expect(t.deps.createLocalAudioTrack).not.toHaveBeenCalled();
  });
});

describe('a suppressor that cannot load', () => {
  it('leaves the monitor measuring the plain microphone, so voice activation still opens', async () => {
    const t = fakeSession();
    vi.mocked(t.deps.createSuppressor).mockRejectedValue(new Error('wasm blocked'));
    await t.session.connect('ws://lk', 'tok', '1', { talkMode: 'vad' });
    await flush();
    const node = t.levelNodes.at(-1)!;
    expect(t.ctx.sources.at(-1)!.outputs.has(node)).toBe(true);
    t.level(0.5, 20);
    await flush();
    expect(t.session.isTalking()).toBe(true);
  });
});

describe('the meter’s RNNoise follows the talk mode', () => {
  it.each<[string, 'vad' | 'ptt', boolean, number]>([
    ['voice activation decides after RNNoise', 'vad', true, 1],
    ['push-to-talk only shows the level: no filter for it', 'ptt', true, 0],
    ['suppression off: never', 'vad', false, 0],
  ])('%s', async (_name, talkMode, noiseSuppression, meterFilters) => {
    const t = fakeSession();
    await t.session.connect('ws://lk', 'tok', '1', { talkMode, noiseSuppression });
    expect(t.suppressors).toHaveLength(meterFilters);
    // what others hear is filtered either way
    expect(t.tracks[0]!.processor instanceof SuppressionProcessor).toBe(noiseSuppression);
  });

  it('a mode switch re-makes the meter with the filter or without it', async () => {
    const t = fakeSession();
    await t.session.connect('ws://lk', 'tok', '1', { talkMode: 'ptt' });
    expect(t.suppressors).toHaveLength(0);
    t.session.setTalkMode('vad');
    await flush();
    expect(t.suppressors).toHaveLength(1);
    expect([...t.suppressors[0]!.node.outputs]).toEqual([t.levelNodes.at(-1)]);
    t.session.setLevelWatched(true);
    t.session.setTalkMode('ptt');
    await flush();
    expect(t.suppressors[0]!.destroy).toHaveBeenCalled();
    expect(t.suppressors).toHaveLength(1);
    expect(t.ctx.sources.at(-1)!.outputs.has(t.levelNodes.at(-1)!)).toBe(true);
  });
});
