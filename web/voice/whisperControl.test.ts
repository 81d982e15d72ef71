import { describe, expect, it } from 'vitest';
import { deferred, type Deferred } from '../services/test-support/deferred';
import { WhisperControl } from './whisperControl';
import type { TalkRange } from './whisperRange';

/**
 * Talk control and audience fakes that write one shared log, so the order in which the server
 * would hear of range and gate changes can be read off. `holdClose` keeps the next close pending.
 */
function rig(options: { whisper?: boolean } = {}) {
  const log: string[] = [];
  let range: TalkRange = 'normal';
  let pendingClose: Deferred<void> | null = null;
  let failClose = false;
  const control = new WhisperControl(
    {
      setPttHeld: async (held) => void log.push(held ? 'open' : 'close'),
      setTalking: async (on) => {
        log.push(on ? 'open' : 'close');
        if (pendingClose) await pendingClose.promise;
        if (failClose) throw new Error('mute failed');
      },
    },
    {
      get range() {
        return range;
      },
      setRange: (next) => {
        if (next !== range) log.push(`range ${next}`);
        range = next;
      },
      setWhisperRange: (m) => void log.push(`radius ${m}`),
    },
    (whispering) => void log.push(whispering ? 'shown whispering' : 'shown normal'),
  );
  control.configure({ whisper: options.whisper ?? false, whisperRangeM: 10 });
  log.length = 0;
  return {
    control,
    log,
    range: () => range,
    holdClose: () => (pendingClose = deferred<void>()),
    failClose: () => (failClose = true),
    gates: () => log.filter((e) => !e.startsWith('shown')),
  };
}

describe('WhisperControl: the order of range and gate', () => {
  it.each<[string, ((c: WhisperControl) => Promise<void>)[], string[]]>([
    [
      'whisper key: narrowed before the gate opens',
      [(c) => c.setWhisperKey(true)],
      ['range whisper', 'open'],
    ],
    [
      'whisper key released: closed before widened, stays closed',
      [(c) => c.setWhisperKey(true), (c) => c.setWhisperKey(false)],
      ['range whisper', 'open', 'close', 'range normal', 'close'],
    ],
    [
      'toggle on while talking normally: narrowed at once, the gate stays open',
      [(c) => c.setNormalKey(true), (c) => c.setWhisperOn(true)],
      ['open', 'range whisper', 'open'],
    ],
    [
      'toggle off while the key is still held: closed, widened, then opened again',
      [(c) => c.setWhisperOn(true), (c) => c.setNormalKey(true), (c) => c.setWhisperOn(false)],
      ['range whisper', 'close', 'open', 'close', 'range normal', 'open'],
    ],
    [
      'normal key while whispering by key: still the whisper range',
      [(c) => c.setWhisperKey(true), (c) => c.setNormalKey(true), (c) => c.setNormalKey(false)],
      ['range whisper', 'open', 'open', 'open'],
    ],
    [
      'both keys, whisper key let go first: the normal key talks on, after a close',
      [(c) => c.setWhisperKey(true), (c) => c.setNormalKey(true), (c) => c.setWhisperKey(false)],
      ['range whisper', 'open', 'open', 'close', 'range normal', 'open'],
    ],
  ])('%s', async (_name, steps, expected) => {
    const r = rig();
    for (const step of steps) await step(r.control);
    expect(r.gates()).toEqual(expected);
  });

  it('widens only once the close has gone through', async () => {
    const r = rig();
    await r.control.setWhisperKey(true);
    const pending = r.holdClose();
    const leaving = r.control.setWhisperKey(false);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(r.range()).toBe('whisper');
    pending.resolve();
    await leaving;
    expect(r.range()).toBe('normal');
  });

  it('a whisper begun while the last one is still closing never sees the wide set', async () => {
    const r = rig();
    await r.control.setWhisperKey(true);
    const pending = r.holdClose();
    const leaving = r.control.setWhisperKey(false);
    const again = r.control.setWhisperOn(true);
    pending.resolve();
    await Promise.all([leaving, again]);
    expect(r.gates()).not.toContain('range normal');
    expect(r.range()).toBe('whisper');
    expect(r.control.whispering).toBe(true);
  });

  it('keeps the whisper range when closing the microphone fails', async () => {
    const r = rig();
    await r.control.setWhisperOn(true);
    r.failClose();
    await expect(r.control.setWhisperOn(false)).rejects.toThrow('mute failed');
    expect(r.range()).toBe('whisper');
  });

  it('a connection with the toggle on starts narrowed, before anything is opened', () => {
    const r = rig({ whisper: true });
    expect(r.range()).toBe('whisper');
    expect(r.control.toggledOn).toBe(true);
  });

  it('tells the screen at once whether it whispers', async () => {
    const r = rig();
    const on = r.control.setWhisperOn(true);
    expect(r.log).toContain('shown whispering');
    await on;
    await r.control.setWhisperOn(false);
    expect(r.log.filter((e) => e.startsWith('shown'))).toEqual([
      'shown whispering',
      'shown normal',
    ]);
  });
});
