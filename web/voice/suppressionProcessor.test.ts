// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SuppressorNode } from '../services/suppressor';
import { IDLE_AFTER_MS, SuppressionProcessor } from './suppressionProcessor';
import { FakeAudioContext, FakeNode, asReal } from './test-support/fakeAudio';
import { fakeSession, flush } from './test-support/fakeSession';

const microphone = asReal<MediaStreamTrack>({ kind: 'audio' });

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal(
    'MediaStream',
    class {
      constructor(readonly tracks: unknown[]) {}
    },
  );
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

async function started() {
  const ctx = new FakeAudioContext();
  const suppressors: FakeNode[] = [];
  const processor = new SuppressionProcessor(asReal<AudioContext>(ctx), async () => {
    const node = new FakeNode();
    suppressors.push(node);
    return asReal<SuppressorNode>({ node, destroy: () => undefined });
  });
  await processor.init({ track: microphone });
  /** Whether the microphone currently reaches RNNoise, which then filters every frame. */
  const filtering = () => ctx.sources.at(-1)!.outputs.has(suppressors.at(-1)!);
  const sinkFed = () => suppressors.at(-1)!.outputs.has(ctx.streamDestinations.at(-1)!);
  return { processor, filtering, sinkFed };
}

describe('the published track’s noise suppressor while the gate is closed', () => {
  type Step = boolean | 'wait';
  it.each<[string, Step[], boolean]>([
    ['a new chain starts idle: the gate is closed', [], false],
    ['opening the gate feeds RNNoise at once', [false], true],
    ['closing lets go of the input only after the last frames flushed', [false, true], true],
    ['…and then does', [false, true, 'wait'], false],
    ['reopening within the flush keeps the input', [false, true, false, 'wait'], true],
    ['closing twice still lets go once', [false, true, true, 'wait'], false],
  ])('%s', async (_name, steps, expected) => {
    const t = await started();
    for (const step of steps) {
      if (step === 'wait') vi.advanceTimersByTime(IDLE_AFTER_MS);
      else t.processor.setIdle(step);
    }
    expect(t.filtering()).toBe(expected);
    expect(t.sinkFed()).toBe(true);
  });

  it('a restart of an open track (new constraints) keeps the new input filtered', async () => {
    const t = await started();
    t.processor.setIdle(false);
    await t.processor.restart({ track: microphone });
    expect(t.filtering()).toBe(true);
  });

  it('a restart during the flush comes back idle', async () => {
    const t = await started();
    t.processor.setIdle(false);
    t.processor.setIdle(true);
    await t.processor.restart({ track: microphone });
    expect(t.filtering()).toBe(false);
  });
});

describe('talk control drives the suppressor with the gate', () => {
  it('push-to-talk opens the filter with the key and idles it after release', async () => {
    const t = fakeSession();
    await t.session.connect('ws://lk', 'tok', '1', { talkMode: 'ptt' });
    const processor = t.tracks[0]!.processor as SuppressionProcessor;
    await processor.init({ track: microphone });
    const input = t.ctx.sources.at(-1)!;
    const rnnoise = () => [...input.outputs].length > 0;
    expect(rnnoise()).toBe(false);
    await t.session.setPttHeld(true);
    expect(rnnoise()).toBe(true);
    await t.session.setPttHeld(false);
    await flush();
    vi.advanceTimersByTime(IDLE_AFTER_MS);
    expect(rnnoise()).toBe(false);
  });
});
