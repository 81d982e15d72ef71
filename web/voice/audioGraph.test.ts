// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { deferred } from '../services/test-support/deferred';
import { AudioGraph } from './audioGraph';
import type { MasterLimiter } from './masterLimiter';
import { FakeNode, asReal } from './test-support/fakeAudio';
import { fakeSession } from './test-support/fakeSession';

/** Nobody listens to the voice meter here. */
const quietMeter = { talking: () => undefined, levels: () => undefined };

/** A graph whose limiter arrives only when the test hands it out. */
function graphWithSlowLimiter() {
  const t = fakeSession();
  const loading = deferred<MasterLimiter>();
  const limiter = { output: new FakeNode(), release: vi.fn() };
  vi.mocked(t.deps.createLimiter).mockReturnValueOnce(loading.promise);
  const graph = new AudioGraph(t.deps, quietMeter);
  const opened = graph.open(1, '');
  const arrive = async () => {
    loading.resolve(asReal<MasterLimiter>(limiter));
    await opened;
  };
  return { t, graph, limiter, arrive };
}

describe('the audio graph’s output limiter', () => {
  it('plays the master through the limiter and lets it go with the graph', async () => {
    const t = fakeSession();
    const graph = new AudioGraph(t.deps, quietMeter);
    await graph.open(1.5, '');
    const limiter = t.limiters[0]!;
    expect(t.ctx.gains[0]!.gain.value).toBe(1.5);
    expect(graph.output!.heard).toBe(limiter.output);
    expect(limiter.output.outputs.has(t.ctx.destination)).toBe(true);

    await graph.release();
    expect(limiter.release).toHaveBeenCalledTimes(1);
    expect(graph.output).toBeNull();
    expect(t.ctx.closed).toBe(true);
  });

  it('applies a volume set while the limiter loads', async () => {
    const { t, graph, arrive } = graphWithSlowLimiter();
    graph.setMasterVolume(0.4);
    await arrive();
    expect(t.ctx.gains[0]!.gain.value).toBe(0.4);
    expect(graph.master).toBe(t.ctx.gains[0]);
  });

  it('released while the limiter loads: the late limiter is let go, nothing is left playing', async () => {
    const { t, graph, limiter, arrive } = graphWithSlowLimiter();
    await graph.release();
    await arrive();
    expect(limiter.release).toHaveBeenCalledTimes(1);
    expect(graph.live).toBeNull();
    expect(graph.output).toBeNull();
    expect(limiter.output.outputs.size).toBe(0);
    expect(t.ctx.closed).toBe(true);
  });
});
