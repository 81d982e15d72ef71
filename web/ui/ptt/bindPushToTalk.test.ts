// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, settle, type FakeHost } from '../test-support/fakeHost';
import { bindPushToTalk, PASSTHROUGH_FAILED } from './bindPushToTalk';
import { bindingProblemText, FOCUS_ONLY, type PttBindingStatus } from './pttTexts';
import { UNKNOWN_KEY } from './shortcut';

function press(type: 'keydown' | 'keyup', code: string, init: KeyboardEventInit = {}) {
  const event = new KeyboardEvent(type, {
    code,
    key: code.replace(/^Key/, '').toLowerCase(),
    bubbles: true,
    cancelable: true,
    ...init,
  });
  document.body.dispatchEvent(event);
  return event;
}

function recorder() {
  const calls: string[] = [];
  return { calls, handlers: { onDown: () => calls.push('down'), onUp: () => calls.push('up') } };
}

let host: FakeHost | null = null;
afterEach(() => {
  host?.remove();
  host = null;
  vi.restoreAllMocks();
});

describe('bindPushToTalk in the window (outside the host)', () => {
  it('presses once per hold, releases on the matching key-up and leaves the keys alone', async () => {
    const { calls, handlers } = recorder();
    const unbind = await bindPushToTalk('R', handlers);
    const down = press('keydown', 'KeyR');
    press('keydown', 'KeyR', { repeat: true });
    press('keydown', 'KeyT');
    const up = press('keyup', 'KeyR');
    expect(calls).toEqual(['down', 'up']);
    expect(down.defaultPrevented || up.defaultPrevented).toBe(false);
    unbind();
    press('keydown', 'KeyR');
    window.dispatchEvent(new Event('blur'));
    expect(calls).toEqual(['down', 'up']);
  });

  it('with Control+R: releasing Control first leaves talking to the focus loss', async () => {
    const { calls, handlers } = recorder();
    const unbind = await bindPushToTalk('Control+R', handlers);
    press('keydown', 'KeyR', { ctrlKey: true });
    press('keyup', 'ControlLeft', { key: 'Control' });
    press('keyup', 'KeyR');
    expect(calls).toEqual(['down']);
    window.dispatchEvent(new Event('blur'));
    expect(calls).toEqual(['down', 'up']);
    press('keydown', 'KeyR', { ctrlKey: true });
    press('keyup', 'KeyR', { ctrlKey: true });
    expect(calls).toEqual(['down', 'up', 'down', 'up']);
    unbind();
  });

  it('a blank shortcut matches no key; only losing the focus releases', async () => {
    const { calls, handlers } = recorder();
    const unbind = await bindPushToTalk('  ', handlers);
    press('keydown', 'Space', { key: ' ' });
    press('keyup', 'Space', { key: ' ' });
    window.dispatchEvent(new Event('blur'));
    expect(calls).toEqual(['up']);
    unbind();
  });
});

describe('bindPushToTalk with a mouse button in the window', () => {
  it('presses and releases with the side button and its modifiers only', async () => {
    const { calls, handlers } = recorder();
    const statuses: unknown[] = [];
    const unbind = await bindPushToTalk('Shift+Mouse5', {
      ...handlers,
      onStatus: (s) => statuses.push(s),
    });
    const click = (type: string, button: number, shiftKey: boolean) =>
      window.dispatchEvent(new MouseEvent(type, { button, shiftKey, bubbles: true }));
    click('pointerdown', 4, false);
    click('pointerdown', 4, true);
    click('pointerup', 4, true);
    click('pointerdown', 3, true);
    expect(calls).toEqual(['down', 'up']);
    expect(statuses).toEqual([{ kind: 'ok' }]);
    unbind();
  });

  it('says why a stored left button cannot work', async () => {
    const statuses: unknown[] = [];
    const unbind = await bindPushToTalk('Mouse1', {
      ...recorder().handlers,
      onStatus: (s) => statuses.push(s),
    });
    expect(statuses).toEqual([
      {
        kind: 'refused',
        shortcut: 'Mouse1',
        label: 'Linke Maustaste',
        reason: 'die linke und die rechte Maustaste werden zum Spielen gebraucht',
      },
    ]);
    unbind();
  });
});

describe('bindPushToTalk through the host', () => {
  it('arms the host with the shortcut as given and follows its ptt-state events', async () => {
    host = installFakeHost();
    const { calls, handlers } = recorder();
    const unbind = await bindPushToTalk(' F8', handlers);
    expect(host.calls[0]).toEqual({ cmd: 'set_ptt_passthrough', args: { shortcut: ' F8' } });
    host.emit('ptt-state', { state: 'Pressed' });
    host.emit('ptt-state', { state: 'Held' });
    // The window's own keys and focus do not count in this path.
    press('keydown', 'F8', { key: 'F8' });
    window.dispatchEvent(new Event('blur'));
    host.emit('ptt-state', { state: 'Released' });
    await settle();
    expect(calls).toEqual(['down', 'up']);
    unbind();
    host.emit('ptt-state', { state: 'Pressed' });
    await settle();
    expect(calls).toEqual(['down', 'up']);
    expect(host.commands()).toEqual(['set_ptt_passthrough', 'clear_ptt_passthrough']);
  });

  it('disarms before arming again when rebound at once', async () => {
    host = installFakeHost();
    const first = await bindPushToTalk('F8', recorder().handlers);
    first();
    const second = await bindPushToTalk('F9', recorder().handlers);
    expect(host.commands()).toEqual([
      'set_ptt_passthrough',
      'clear_ptt_passthrough',
      'set_ptt_passthrough',
    ]);
    second();
  });

  it('a late release of an older binding does not disarm a newer one', async () => {
    let releaseFirst: () => void = () => {};
    let armed = 0;
    host = installFakeHost({
      set_ptt_passthrough: () =>
        ++armed === 1
          ? new Promise((resolve) => (releaseFirst = () => resolve({ ok: true, value: null })))
          : { ok: true, value: null },
    });
    const older = bindPushToTalk('F8', recorder().handlers);
    await vi.waitFor(() => expect(host?.commands()).toEqual(['set_ptt_passthrough']));
    const newer = await bindPushToTalk('F9', recorder().handlers);
    releaseFirst();
    (await older)();
    await settle();
    expect(host.commands()).toEqual(['set_ptt_passthrough', 'set_ptt_passthrough']);
    newer();
    expect(host.commands().at(-1)).toBe('clear_ptt_passthrough');
  });

  it('falls back to the window with a console warning when the host refuses the key', async () => {
    host = installFakeHost({
      set_ptt_passthrough: () => ({ ok: false, error: 'unsupported PTT key: Numpad1' }),
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { calls, handlers } = recorder();
    const unbind = await bindPushToTalk('Numpad1', handlers);
    expect(warn).toHaveBeenCalledWith(PASSTHROUGH_FAILED, 'unsupported PTT key: Numpad1');
    press('keydown', 'Numpad1', { key: '1' });
    press('keyup', 'Numpad1', { key: '1' });
    expect(calls).toEqual(['down', 'up']);
    unbind();
  });

  it.each([
    [
      'a key the host refuses',
      'Hyper',
      'unsupported PTT key: Hyper',
      { kind: 'refused', shortcut: 'Hyper', label: 'Hyper', reason: UNKNOWN_KEY },
    ],
    [
      'a hook that cannot be installed',
      'R',
      'SetWindowsHookEx failed: Zugriff verweigert',
      { kind: 'arm-failed', shortcut: 'R', error: 'SetWindowsHookEx failed: Zugriff verweigert' },
    ],
  ])('reports %s, then watches the window', async (_name, shortcut, error, status) => {
    host = installFakeHost({ set_ptt_passthrough: () => ({ ok: false, error }) });
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const statuses: unknown[] = [];
    const unbind = await bindPushToTalk(shortcut, {
      ...recorder().handlers,
      onStatus: (s) => statuses.push(s),
    });
    expect(statuses).toEqual([status]);
    // The notice is German; the host's own words stay in the console.
    const notice = bindingProblemText(statuses[0] as PttBindingStatus)!;
    expect(notice).toContain(FOCUS_ONLY);
    expect(notice).not.toContain(error);
    unbind();
  });

  it('reports an armed watch, its loss and its return', async () => {
    host = installFakeHost();
    const statuses: unknown[] = [];
    const unbind = await bindPushToTalk('Mouse4', {
      ...recorder().handlers,
      onStatus: (s) => statuses.push(s),
    });
    host.emit('ptt-hook', { status: 'lost' });
    host.emit('ptt-hook', { status: 'rearmed' });
    await settle();
    expect(statuses).toEqual([
      { kind: 'ok' },
      { kind: 'lost', shortcut: 'Mouse4' },
      { kind: 'ok' },
    ]);
    unbind();
    host.emit('ptt-hook', { status: 'lost' });
    await settle();
    expect(statuses).toHaveLength(3);
  });

  it('arms nothing for a blank shortcut', async () => {
    host = installFakeHost();
    const unbind = await bindPushToTalk('', recorder().handlers);
    expect(host.calls).toEqual([]);
    unbind();
  });
});
