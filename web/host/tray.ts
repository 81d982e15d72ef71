import { invoke } from './core';
import { listen, type UnlistenFn } from './event';

/** What the tray icon shows of voice. */
export type TrayPresence = 'disconnected' | 'connected' | 'talking';

export interface TrayReport {
  state: TrayPresence;
  muted: boolean;
  closeToTray: boolean;
}

/** Tells the host what its tray icon shows, and whether closing the window keeps it in the tray. */
export async function setTrayState(report: TrayReport): Promise<void> {
  await invoke('set_tray_state', { ...report });
}

/** The tray menu's "Mikrofon stumm" was toggled; the page mutes and reports back. */
export function onTrayMute(handler: (muted: boolean) => void): Promise<UnlistenFn> {
  return listen<{ muted?: unknown }>('tray-mute', (event) => {
    if (typeof event.payload?.muted === 'boolean') handler(event.payload.muted);
  });
}
