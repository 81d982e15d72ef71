import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clipCurve, createLimiter } from './masterLimiter';
import { LIMITER_CEILING, LIMITER_PROCESSOR } from './peakLimiter';
import { FakeAudioContext, FakeGain, FakeNode, FakePort, asReal } from './test-support/fakeAudio';

class FakeWorkletNode extends FakeNode {
  readonly port = new FakePort();
  onprocessorerror: ((event: Event) => void) | null = null;
  constructor(
    readonly ctx: unknown,
    readonly name: string,
    readonly options: AudioWorkletNodeOptions,
  ) {
    super();
    workletNodes.push(this);
  }
}

class FakeShaper extends FakeNode {
  curve: Float32Array | null = null;
  oversample = '4x';
}

class LimiterContext extends FakeAudioContext {
  readonly audioWorklet = { addModule: vi.fn(async (_url: string) => undefined) };
  readonly shapers: FakeShaper[] = [];
  createWaveShaper(): FakeShaper {
    const shaper = new FakeShaper();
    this.shapers.push(shaper);
    return shaper;
  }
}

let workletNodes: FakeWorkletNode[];
beforeEach(() => {
  workletNodes = [];
  vi.stubGlobal('AudioWorkletNode', FakeWorkletNode);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function limiterIn(ctx: LimiterContext) {
  const master = new FakeGain();
  const limiter = await createLimiter(asReal<AudioContext>(ctx), asReal<AudioNode>(master));
  const output = limiter.output as unknown as FakeGain;
  return { master, limiter, output };
}

describe('the master limiter’s node', () => {
  it('runs the worklet between master and output, its module loaded once per context', async () => {
    const ctx = new LimiterContext();
    const { master, limiter, output } = await limiterIn(ctx);
    await limiterIn(ctx);
    expect(ctx.audioWorklet.addModule).toHaveBeenCalledTimes(1);
    const node = workletNodes[0]!;
    expect(node.name).toBe(LIMITER_PROCESSOR);
    expect(node.options).toMatchObject({ outputChannelCount: [2], channelCountMode: 'explicit' });
    expect([...master.outputs]).toEqual([node]);
    expect([...node.outputs]).toEqual([output]);
    expect(ctx.shapers).toEqual([]);

    limiter.release();
    expect(node.port.sent).toEqual(['stop']);
    expect(node.port.closed).toBe(true);
    expect(node.outputs.size).toBe(0);
  });

  it.each<[string, (ctx: LimiterContext) => void, (node?: FakeWorkletNode) => void]>([
    [
      'the module does not load',
      (ctx) => ctx.audioWorklet.addModule.mockRejectedValue('404'),
      noop,
    ],
    ['the node cannot be made', () => vi.stubGlobal('AudioWorkletNode', throwing), noop],
    ['the processor fails later', noop, (node) => node!.onprocessorerror!(new Event('error'))],
  ])('clips at the ceiling instead when %s', async (_name, before, after) => {
    const ctx = new LimiterContext();
    before(ctx);
    const { master, limiter, output } = await limiterIn(ctx);
    after(workletNodes[0]);
    const shaper = ctx.shapers[0]!;
    expect([...master.outputs]).toEqual([shaper]);
    expect([...shaper.outputs]).toEqual([output]);
    expect(shaper.curve).toEqual(clipCurve());
    expect(shaper.oversample).toBe('none');
    expect(console.warn).toHaveBeenCalledTimes(1);
    limiter.release();
    expect(shaper.outputs.size).toBe(0);
  });

  it('tries a module that failed to load again on the next connection', async () => {
    const ctx = new LimiterContext();
    ctx.audioWorklet.addModule.mockRejectedValueOnce(new Error('offline'));
    await limiterIn(ctx);
    const { master } = await limiterIn(ctx);
    expect(ctx.audioWorklet.addModule).toHaveBeenCalledTimes(2);
    expect([...master.outputs]).toEqual([workletNodes[0]]);
  });
});

/** What a WaveShaperNode without oversampling makes of `x` with `curve`. */
function shape(curve: Float32Array, x: number): number {
  if (x <= -1) return curve[0]!;
  if (x >= 1) return curve[curve.length - 1]!;
  const v = ((curve.length - 1) / 2) * (x + 1);
  const k = Math.floor(v);
  return (1 - (v - k)) * curve[k]! + (v - k) * curve[Math.min(k + 1, curve.length - 1)]!;
}

describe('the fallback clip curve', () => {
  const curve = clipCurve();
  it.each([
    [0, 0],
    [0.3, 0.3],
    [-0.5, -0.5],
    [0.89, 0.89],
    [0.95, LIMITER_CEILING],
    [1, LIMITER_CEILING],
    [2.25, LIMITER_CEILING],
    [-3, -LIMITER_CEILING],
  ])('shapes %f to %f', (x, y) => {
    expect(shape(curve, x)).toBeCloseTo(y, 6);
  });

  it('never leaves the ceiling anywhere in between', () => {
    let most = 0;
    for (let x = -1.2; x <= 1.2; x += 1e-5) most = Math.max(most, Math.abs(shape(curve, x)));
    expect(most).toBeLessThanOrEqual(LIMITER_CEILING);
  });
});

function noop(): void {}
function throwing(): never {
  throw new DOMException('no such processor', 'InvalidStateError');
}
