import { invoke } from './core';

export async function exit(code = 0): Promise<void> {
  await invoke('plugin:process|exit', { code });
}

/** Restarts the program; the returned promise never settles because the page goes away. */
export async function relaunch(): Promise<void> {
  await invoke('plugin:process|restart');
}
