import type { TrayPresence } from '../../host/tray';

/** What the tray icon shows: talking only while connected and not muted. */
export function trayPresence(voice: {
  connected: boolean;
  talking: boolean;
  muted: boolean;
}): TrayPresence {
  if (!voice.connected) return 'disconnected';
  return voice.talking && !voice.muted ? 'talking' : 'connected';
}
