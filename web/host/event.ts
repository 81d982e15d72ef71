import { invoke, transformCallback, unregisterCallback } from './core';

export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => void;

/** Listens to a host event from any source; the returned function stops listening. */
export async function listen<T>(
  event: string,
  handler: (event: HostEvent<T>) => void,
): Promise<UnlistenFn> {
  const handlerId = transformCallback((payload) => handler(payload as HostEvent<T>));
  const eventId = await invoke('plugin:event|listen', {
    event,
    target: { kind: 'Any' },
    handler: handlerId,
  });
  return () => {
    unregisterCallback(handlerId);
    void invoke('plugin:event|unlisten', { event, eventId }).catch(() => {});
  };
}

export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke('plugin:event|emit', { event, payload });
}

export async function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  await invoke('plugin:event|emit_to', {
    target: { kind: 'AnyLabel', label: target },
    event,
    payload,
  });
}
