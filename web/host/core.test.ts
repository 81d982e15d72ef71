// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { isDesktopHost, type HostTransport } from './detect';

/** A stand-in for the host's injected transport: records posts, lets the test answer. */
function installFakeHost() {
  const posted: { id: number; cmd: string; args: Record<string, unknown> }[] = [];
  const listeners: ((text: string) => void)[] = [];
  const host: HostTransport = {
    post: (text) => posted.push(JSON.parse(text)),
    subscribe: (listener) => listeners.push(listener),
  };
  window.__BRAKMOOR_HOST__ = host;
  const send = (message: unknown) => listeners.forEach((l) => l(JSON.stringify(message)));
  return { posted, send };
}

describe('page-side host bridge', () => {
  beforeEach(() => {
    delete window.__BRAKMOOR_HOST__;
  });
  afterEach(() => {
    delete window.__BRAKMOOR_HOST__;
  });

  it('knows whether it runs inside the host', () => {
    expect(isDesktopHost()).toBe(false);
    installFakeHost();
    expect(isDesktopHost()).toBe(true);
  });

  it('settles each invocation by its own id with the value or the plain error string', async () => {
    const fake = installFakeHost();
    const { invoke } = await import('./core');
    const first = invoke<string>('plugin:app|version');
    const second = invoke<null>('set_ptt_passthrough', { shortcut: 'Hyper+Q' });
    expect(fake.posted.map((p) => p.cmd)).toEqual(['plugin:app|version', 'set_ptt_passthrough']);
    expect(fake.posted[1]!.args).toEqual({ shortcut: 'Hyper+Q' });
    fake.send({
      kind: 'result',
      id: fake.posted[1]!.id,
      ok: false,
      error: 'unsupported PTT key: Hyper+Q',
    });
    fake.send({ kind: 'result', id: fake.posted[0]!.id, ok: true, value: '0.1.7' });
    fake.send({ kind: 'result', id: 99999, ok: true, value: 'stray' });
    await expect(second).rejects.toBe('unsupported PTT key: Hyper+Q');
    await expect(first).resolves.toBe('0.1.7');
  });

  it('hands channel messages on in the order the host numbered them', async () => {
    const fake = installFakeHost();
    const { Channel } = await import('./core');
    const received: string[] = [];
    const channel = new Channel<string>((m) => received.push(m));
    expect(JSON.parse(JSON.stringify({ onEvent: channel }))).toEqual({
      onEvent: { __channel: channel.id },
    });
    for (const index of [1, 0, 3, 2]) {
      fake.send({ kind: 'callback', id: channel.id, payload: { index, message: `m${index}` } });
    }
    expect(received).toEqual(['m0', 'm1', 'm2', 'm3']);
  });

  it('delivers events to a listener until it unlistens', async () => {
    const fake = installFakeHost();
    const { listen } = await import('./event');
    const states: unknown[] = [];
    const listening = listen<{ state: string }>('ptt-state', (e) => states.push(e.payload.state));
    const request = fake.posted[0];
    expect(request).toMatchObject({
      cmd: 'plugin:event|listen',
      args: { event: 'ptt-state', target: { kind: 'Any' } },
    });
    fake.send({ kind: 'result', id: request!.id, ok: true, value: 4 });
    const unlisten = await listening;
    const handler = request!.args.handler as number;
    fake.send({
      kind: 'callback',
      id: handler,
      payload: { event: 'ptt-state', id: 4, payload: { state: 'Pressed' } },
    });
    unlisten();
    fake.send({
      kind: 'callback',
      id: handler,
      payload: { event: 'ptt-state', id: 4, payload: { state: 'Released' } },
    });
    expect(states).toEqual(['Pressed']);
    expect(fake.posted.at(-1)).toMatchObject({
      cmd: 'plugin:event|unlisten',
      args: { event: 'ptt-state', eventId: 4 },
    });
  });
});
