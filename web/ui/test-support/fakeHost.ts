import type { HostTransport } from '../../host/detect';

export type CommandAnswer = { ok: true; value: unknown } | { ok: false; error: unknown };
type Responder = (args: Record<string, unknown>) => CommandAnswer | Promise<CommandAnswer>;

/**
 * A stand-in for the desktop host's injected transport. Commands are answered by the given
 * responders (unknown commands resolve with null); events reach every page-side listener.
 */
export function installFakeHost(responders: Record<string, Responder> = {}) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  const subscribers: ((text: string) => void)[] = [];
  const eventHandlers = new Map<string, number[]>();
  let nextEventId = 1;
  const send = (message: unknown) => subscribers.forEach((s) => s(JSON.stringify(message)));

  async function answer(cmd: string, args: Record<string, unknown>): Promise<CommandAnswer> {
    if (cmd === 'plugin:event|listen') {
      const list = eventHandlers.get(args.event as string) ?? [];
      list.push(args.handler as number);
      eventHandlers.set(args.event as string, list);
    }
    if (cmd === 'plugin:event|unlisten') return { ok: true, value: null };
    const responder = responders[cmd];
    if (responder) return responder(args);
    return { ok: true, value: cmd === 'plugin:event|listen' ? nextEventId++ : null };
  }

  const transport: HostTransport = {
    post(text) {
      const { id, cmd, args } = JSON.parse(text) as {
        id: number;
        cmd: string;
        args: Record<string, unknown>;
      };
      calls.push({ cmd, args });
      void answer(cmd, args).then((a) => send({ kind: 'result', id, ...a }));
    },
    subscribe: (listener) => subscribers.push(listener),
  };
  window.__BRAKMOOR_HOST__ = transport;

  return {
    calls,
    commands: () => calls.map((c) => c.cmd).filter((c) => !c.startsWith('plugin:event|')),
    emit(event: string, payload: unknown) {
      for (const handler of eventHandlers.get(event) ?? []) {
        send({ kind: 'callback', id: handler, payload: { event, id: 1, payload } });
      }
    },
    /** A channel message (download progress) for the channel passed as `onEvent`. */
    channel(args: Record<string, unknown>, index: number, message: unknown) {
      const channel = args.onEvent as { __channel: number };
      send({ kind: 'callback', id: channel.__channel, payload: { index, message } });
    },
    remove() {
      delete window.__BRAKMOOR_HOST__;
    },
  };
}

export type FakeHost = ReturnType<typeof installFakeHost>;

/** Lets pending promise callbacks (and the fake host's answers) run. */
export async function settle(rounds = 5): Promise<void> {
  for (let i = 0; i < rounds; i++) await new Promise((r) => setTimeout(r, 0));
}
