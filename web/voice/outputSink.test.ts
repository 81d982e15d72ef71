// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { OutputSink } from './outputSink';
import { FakeAudioContext, FakeGain, FakeSinkContext, asReal } from './test-support/fakeAudio';

type SinkElement = HTMLAudioElement & { setSinkId: (id: string) => Promise<void> };

function sinkFor(ctx: FakeAudioContext) {
  const master = new FakeGain();
  const sink = new OutputSink(asReal<AudioContext>(ctx), asReal<AudioNode>(master), document);
  return { sink, master };
}

/** Gives created audio elements a recording `setSinkId`, as Chromium 102 has. */
function elementSinkIds(result: unknown = undefined): string[] {
  const ids: string[] = [];
  const proto = HTMLMediaElement.prototype as unknown as Partial<SinkElement>;
  proto.setSinkId = async function (id: string) {
    if (result !== undefined) throw result;
    ids.push(id);
  };
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => undefined);
  return ids;
}

afterEach(() => {
  delete (HTMLMediaElement.prototype as unknown as Partial<SinkElement>).setSinkId;
  vi.restoreAllMocks();
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  document.body.innerHTML = '';
});

describe('OutputSink on a context with setSinkId', () => {
  it('plays into the destination and selects devices, "" being the default', async () => {
    const ctx = new FakeSinkContext();
    const { sink, master } = sinkFor(ctx);
    expect(master.outputs.has(ctx.destination)).toBe(true);
    await sink.setDevice('');
    await sink.setDevice('speaker-2');
    expect(ctx.sinkIds).toEqual(['', 'speaker-2']);
    expect(document.querySelector('audio')).toBeNull();
  });

  it.each([
    ['an error object unchanged', new Error('NotFoundError'), 'NotFoundError'],
    ['a bare value as the fixed text', 'nope', 'Ausgang konnte nicht gewechselt werden'],
  ])('rejects with %s and logs it', async (_name, failure, message) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const ctx = new FakeSinkContext();
    ctx.sinkError = failure;
    const { sink } = sinkFor(ctx);
    await expect(sink.setDevice('x')).rejects.toThrow(message);
    expect(warn).toHaveBeenCalledWith('setSinkId failed:', failure);
  });
});

describe('OutputSink on Chromium before 110 (no AudioContext.setSinkId)', () => {
  it('stays on the direct route for the default device', async () => {
    elementSinkIds();
    const ctx = new FakeAudioContext();
    const { sink, master } = sinkFor(ctx);
    await expect(sink.setDevice('')).resolves.toBeUndefined();
    expect(master.outputs.has(ctx.destination)).toBe(true);
    expect(sink.fallbackElement).toBeNull();
  });

  it('routes the master through one hidden element that chooses the device', async () => {
    const ids = elementSinkIds();
    const ctx = new FakeAudioContext();
    const { sink, master } = sinkFor(ctx);
    await sink.setDevice('headset');
    await sink.setDevice('');
    const streamOut = ctx.streamDestinations[0];
    expect(ctx.streamDestinations).toHaveLength(1);
    expect([...master.outputs]).toEqual([streamOut]);
    const el = sink.fallbackElement!;
    expect(el.srcObject).toBe(streamOut!.stream);
    expect(el.style.display).toBe('none');
    expect(document.querySelectorAll('audio')).toHaveLength(1);
    expect(ids).toEqual(['headset', '']);

    sink.release();
    expect(document.querySelector('audio')).toBeNull();
  });

  it('reports an element that cannot switch with the same texts', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    elementSinkIds(42);
    const { sink } = sinkFor(new FakeAudioContext());
    await expect(sink.setDevice('gone')).rejects.toThrow('Ausgang konnte nicht gewechselt werden');
    expect(warn).toHaveBeenCalledWith('setSinkId failed:', 42);
  });

  it('does nothing where neither the context nor elements can choose', async () => {
    vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue(undefined);
    const ctx = new FakeAudioContext();
    const { sink, master } = sinkFor(ctx);
    await expect(sink.setDevice('headset')).resolves.toBeUndefined();
    expect(master.outputs.has(ctx.destination)).toBe(true);
    expect(document.querySelector('audio')).toBeNull();
  });
});
