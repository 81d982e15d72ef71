// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { at, connected } from './test-support/connectedSession';
import { METER_SLOTS, heardInput, talkingMessage, voiceInput } from './voiceMeterCore';

afterEach(() => {
  document.body.innerHTML = '';
});

/** Levels as the processor posts them: one value per slot. */
function levels(values: Record<number, number>): Float32Array {
  const posted = new Float32Array(METER_SLOTS);
  for (const [slot, value] of Object.entries(values)) posted[Number(slot)] = value;
  return posted;
}

describe('VoiceSession talking, from the voice meter', () => {
  it('shows a voice as talking while the meter says so and it is within hearing range', async () => {
    const t = await connected(['b', 'c']);
    const place = (b: number) => t.session.updateWorld([at('me', 0), at('b', b), at('c', 30)]);
    place(20);
    await t.subscribe('b');
    await t.subscribe('c');
    const port = t.meterNodes[0]!.port;
    const talking = () =>
      t.session.state
        .getSnapshot()
        .nearby.filter((p) => p.talking)
        .map((p) => p.steamId);
    const steps: [string, () => void, string[]][] = [
      ['silence', () => undefined, []],
      ['b talks', () => port.deliver(talkingMessage(0, true)), ['b']],
      ['c talks too', () => port.deliver(talkingMessage(1, true)), ['b', 'c']],
      ['b walks beyond hearing, still received', () => place(105), ['c']],
      ['b comes back while still talking', () => place(20), ['b', 'c']],
      ['b stops', () => port.deliver(talkingMessage(0, false)), ['c']],
      ['a slot nobody holds', () => port.deliver(talkingMessage(5, true)), ['c']],
    ];
    for (const [name, step, expected] of steps) {
      step();
      expect([name, talking()]).toEqual([name, expected]);
    }
  });

  it('gives a freed slot to the next voice, and tells the processor to forget the last', async () => {
    const t = await connected(['b', 'c', 'd']);
    t.session.updateWorld([at('me', 0), at('b', 10), at('c', 10), at('d', 10)]);
    const b = await t.subscribe('b');
    await t.subscribe('c');
    const node = t.meterNodes[0]!;
    node.port.deliver(talkingMessage(0, true));
    t.unsubscribe('b', b);
    expect(node.inputs.has(voiceInput(0))).toBe(false);
    await t.subscribe('d');
    expect(node.inputs.get(voiceInput(0))).toBe(t.ctx.sources.at(-1));
    expect(node.port.sent.filter((m) => m === 0)).toHaveLength(2);
    expect(t.session.getNearbyPlayers().find((p) => p.steamId === 'd')!.talking).toBe(false);
  });

  it('measures a crowd larger than one node in a second node', async () => {
    const ids = Array.from({ length: METER_SLOTS + 1 }, (_, i) => `p${i}`);
    const t = await connected(ids);
    t.session.updateWorld([at('me', 0), ...ids.map((id) => at(id, 10))]);
    for (const id of ids) await t.subscribe(id);
    expect(t.meterNodes).toHaveLength(2);
    t.meterNodes[1]!.port.deliver(talkingMessage(0, true));
    const talking = t.session.getNearbyPlayers().filter((p) => p.talking);
    expect(talking.map((p) => p.steamId)).toEqual([ids.at(-1)]);
  });
});

describe('VoiceSession remote level read-out, from the voice meter', () => {
  it('taps the heard voices and renews the read-out only while the screen shows it', async () => {
    const t = await connected(['b']);
    t.session.updateWorld([at('me', 0), at('b', 20)]);
    await t.subscribe('b');
    const node = t.meterNodes[0]!;
    const shown = () => t.session.state.getSnapshot().remoteLevels;
    expect(node.inputs.has(heardInput(0))).toBe(false);
    node.port.deliver(levels({ 0: 0.5 }));
    expect(shown()).toEqual([]);
    expect(t.session.getRemoteLevels()[0]!.level).toBe(0);

    t.session.setLevelReadout(true);
    expect(node.port.sent.at(-1)).toBe('levels-on');
    expect(node.inputs.get(heardInput(0))).toBe(t.ctx.gains.at(-1));
    node.port.deliver(levels({ 0: 0.25 }));
    expect(shown()).toEqual([
      expect.objectContaining({ identity: 'b', level: 0.25, gain: expect.closeTo(0.5172, 3) }),
    ]);

    t.session.setLevelReadout(false);
    expect(node.port.sent.at(-1)).toBe('levels-off');
    expect(node.inputs.has(heardInput(0))).toBe(false);
    expect(shown()).toEqual([]);
  });

  it('takes the read-out state chosen before connecting, and drops the line of a voice that went', async () => {
    const t = await connected(['b'], {}, (early) => early.session.setLevelReadout(true));
    t.session.updateWorld([at('me', 0), at('b', 10)]);
    const track = await t.subscribe('b');
    const node = t.meterNodes[0]!;
    expect(node.port.sent).toContain('levels-on');
    expect(node.inputs.get(heardInput(0))).toBe(t.ctx.gains.at(-1));
    node.port.deliver(levels({ 0: 0.5 }));
    const shown = () => t.session.state.getSnapshot().remoteLevels.map((l) => l.identity);
    expect(shown()).toEqual(['b']);
    t.unsubscribe('b', track);
    expect(shown()).toEqual([]);
  });
});
