// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, settle, type FakeHost } from '../test-support/fakeHost';
import { bindPushToTalk } from './bindPushToTalk';
import { bindWhisperKey, WHISPER_PASSTHROUGH_FAILED } from './bindWhisperKey';

function recorder() {
  const calls: string[] = [];
  return { calls, handlers: { onDown: () => calls.push('down'), onUp: () => calls.push('up') } };
}

function press(type: 'keydown' | 'keyup', code: string) {
  document.body.dispatchEvent(new KeyboardEvent(type, { code, key: code, bubbles: true }));
}

let host: FakeHost | null = null;
afterEach(() => {
  host?.remove();
  host = null;
  vi.restoreAllMocks();
});

describe('bindWhisperKey through the host', () => {
  it('arms the whisper slot and follows whisper-state only', async () => {
    host = installFakeHost();
    const { calls, handlers } = recorder();
    const binding = await bindWhisperKey('Mouse4', handlers);
    expect(binding.watchedByHost).toBe(true);
    expect(host.calls[0]).toEqual({ cmd: 'set_whisper_passthrough', args: { shortcut: 'Mouse4' } });
    host.emit('whisper-state', { state: 'Pressed' });
    host.emit('ptt-state', { state: 'Released' }); // the other slot's event
    press('keyup', 'F9'); // the window's keys do not count in this path
    host.emit('whisper-state', { state: 'Released' });
    await settle();
    expect(calls).toEqual(['down', 'up']);
    binding.unbind();
    host.emit('whisper-state', { state: 'Pressed' });
    await settle();
    expect(calls).toEqual(['down', 'up']);
    expect(host.commands()).toEqual(['set_whisper_passthrough', 'clear_whisper_passthrough']);
  });

  it('the two slots never disarm each other', async () => {
    host = installFakeHost();
    const whisper = await bindWhisperKey('F9', recorder().handlers);
    const ptt = await bindPushToTalk('F8', recorder().handlers);
    // Armed after the whisper key, push-to-talk is still not the whisper slot's newer binding.
    whisper.unbind();
    ptt();
    expect(host.commands()).toEqual([
      'set_whisper_passthrough',
      'set_ptt_passthrough',
      'clear_whisper_passthrough',
      'clear_ptt_passthrough',
    ]);
  });

  it('a late release of an older whisper binding does not disarm a newer one', async () => {
    let releaseFirst: () => void = () => {};
    let armed = 0;
    host = installFakeHost({
      set_whisper_passthrough: () =>
        ++armed === 1
          ? new Promise((resolve) => (releaseFirst = () => resolve({ ok: true, value: null })))
          : { ok: true, value: null },
    });
    const older = bindWhisperKey('F8', recorder().handlers);
    await vi.waitFor(() => expect(host?.commands()).toEqual(['set_whisper_passthrough']));
    const newer = await bindWhisperKey('F9', recorder().handlers);
    releaseFirst();
    (await older).unbind();
    await settle();
    expect(host.commands()).toEqual(['set_whisper_passthrough', 'set_whisper_passthrough']);
    newer.unbind();
    expect(host.commands().at(-1)).toBe('clear_whisper_passthrough');
  });

  it.each([
    ['the push-to-talk key', 'whisper key is already the push-to-talk key: F9'],
    ['a key the host does not know', 'unsupported PTT key: F9'],
  ])('falls back to the window when the host refuses %s', async (_name, error) => {
    host = installFakeHost({ set_whisper_passthrough: () => ({ ok: false, error }) });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { calls, handlers } = recorder();
    const binding = await bindWhisperKey('F9', handlers);
    expect(binding.watchedByHost).toBe(false);
    expect(warn).toHaveBeenCalledWith(WHISPER_PASSTHROUGH_FAILED, error);
    press('keydown', 'F9');
    press('keyup', 'F9');
    expect(calls).toEqual(['down', 'up']);
    binding.unbind();
    expect(host.commands()).toEqual(['set_whisper_passthrough']);
  });
});

describe('bindWhisperKey in a browser tab', () => {
  it('watches the window only', async () => {
    const { calls, handlers } = recorder();
    const binding = await bindWhisperKey('F9', handlers);
    expect(binding.watchedByHost).toBe(false);
    press('keydown', 'F9');
    press('keyup', 'F9');
    binding.unbind();
    press('keydown', 'F9');
    expect(calls).toEqual(['down', 'up']);
  });
});
