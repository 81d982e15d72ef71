import { invoke } from './core';

/** Opens an address in the user's default browser (http, https, mailto and tel only). */
export async function openUrl(url: string, openWith?: string): Promise<void> {
  await invoke('plugin:opener|open_url', { url, with: openWith });
}
