import type { HostCommandName, HostCommands } from './commands';
import type { HostTransport } from './detect';

/** Messages the host sends back over the transport. */
type HostMessage =
  | { kind: 'result'; id: number; ok: true; value: unknown }
  | { kind: 'result'; id: number; ok: false; error: unknown }
  | { kind: 'callback'; id: number; payload: unknown };

interface Pending {
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

let nextId = 1;
const pending = new Map<number, Pending>();
const callbacks = new Map<number, (payload: unknown) => void>();
let attached: HostTransport | null = null;

function transport(): HostTransport {
  const host = window.__BRAKMOOR_HOST__;
  if (!host) throw new Error('not running inside the desktop host');
  if (attached !== host) {
    attached = host;
    host.subscribe(receive);
  }
  return host;
}

function receive(text: string): void {
  let message: HostMessage;
  try {
    message = JSON.parse(text) as HostMessage;
  } catch {
    return;
  }
  if (message.kind === 'result') {
    const waiter = pending.get(message.id);
    if (!waiter) return;
    pending.delete(message.id);
    if (message.ok) waiter.resolve(message.value);
    else waiter.reject(message.error);
  } else if (message.kind === 'callback') {
    callbacks.get(message.id)?.(message.payload);
  }
}

/** Registers a function the host can call back by id; `once` drops it after the first call. */
export function transformCallback(callback: (payload: unknown) => void, once = false): number {
  // Make sure host messages are being received before anyone can be called back.
  if (window.__BRAKMOOR_HOST__) transport();
  const id = nextId++;
  callbacks.set(id, (payload) => {
    if (once) callbacks.delete(id);
    callback(payload);
  });
  return id;
}

export function unregisterCallback(id: number): void {
  callbacks.delete(id);
}

/** The arguments of command C; optional where the command needs none. */
type ArgsParameter<C extends HostCommandName> =
  Record<string, never> extends HostCommands[C]['args']
    ? [args?: HostCommands[C]['args']]
    : [args: HostCommands[C]['args']];

/**
 * Invokes a host command with one object of named arguments. Resolves with the command's JSON
 * result; rejects with the host's plain error string. Command names and argument shapes come from
 * the host's command table (commands.ts). An explicit result type T may narrow the table's.
 */
export function invoke<T = never, C extends HostCommandName = HostCommandName>(
  cmd: C,
  ...[args = {}]: ArgsParameter<C>
): Promise<[NoInfer<T>] extends [never] ? HostCommands[C]['result'] : NoInfer<T>> {
  type Result = [T] extends [never] ? HostCommands[C]['result'] : T;
  return new Promise<Result>((resolve, reject) => {
    const host = transport();
    const id = nextId++;
    pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
    host.post(JSON.stringify({ id, cmd, args }));
  });
}

/**
 * An ordered message stream from the host (download progress). The host numbers every message;
 * messages are handed on strictly in that order even if the transport reorders them.
 */
export class Channel<T> {
  readonly id: number;
  onmessage: (message: T) => void = () => {};
  #nextIndex = 0;
  #early = new Map<number, T>();

  constructor(onmessage?: (message: T) => void) {
    if (onmessage) this.onmessage = onmessage;
    this.id = transformCallback((raw) => this.#deliver(raw as { index: number; message: T }));
  }

  #deliver({ index, message }: { index: number; message: T }): void {
    this.#early.set(index, message);
    while (this.#early.has(this.#nextIndex)) {
      const next = this.#early.get(this.#nextIndex) as T;
      this.#early.delete(this.#nextIndex);
      this.#nextIndex++;
      this.onmessage(next);
    }
  }

  toJSON(): { __channel: number } {
    return { __channel: this.id };
  }
}

/** A handle to a host-side object (a downloaded update); closing frees it in the host. */
export class Resource {
  constructor(readonly rid: number) {}
  async close(): Promise<void> {
    await invoke('plugin:resources|close', { rid: this.rid });
  }
}
