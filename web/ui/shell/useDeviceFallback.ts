import { useCallback, useEffect, useState } from 'react';
import { devicePresence } from '../../services/devices';
import { messageOf } from '../../services/errors';
import type { ShellDeps } from './deps';
import type { ShellRef } from './refs';

export type DeviceRole = 'microphone' | 'output';
/** "gone": the chosen device went away and the default is used; "back": it is there again. */
export type DeviceNotice = 'gone' | 'back' | null;

export const DEVICE_TEXTS: Record<DeviceRole, Record<'gone' | 'back', string>> = {
  microphone: {
    gone: 'Mikrofon getrennt – Standardgerät wird verwendet',
    back: 'Gewähltes Mikrofon wieder verfügbar',
  },
  output: {
    gone: 'Ausgabe getrennt – Standardgerät wird verwendet',
    back: 'Gewählte Ausgabe wieder verfügbar',
  },
};
export const DEVICE_SWITCH_FAILED: Record<DeviceRole, string> = {
  microphone: 'mic switch failed',
  output: 'Ausgabe konnte nicht gewechselt werden',
};
const ROLES: DeviceRole[] = ['microphone', 'output'];

/**
 * While voice is up: when the chosen microphone or output disappears, the session switches to
 * the system default at once and the screen says so. The stored choice stays; when the device
 * comes back it is offered (`reuse`), never switched to by itself.
 */
export function useDeviceFallback(
  deps: ShellDeps,
  shellRef: ShellRef,
  voiceConnected: boolean,
  onError: (message: string) => void,
) {
  const [notices, setNotices] = useState<Record<DeviceRole, DeviceNotice>>({
    microphone: null,
    output: null,
  });
  const notice = useCallback((role: DeviceRole, value: DeviceNotice) => {
    setNotices((now) => (now[role] === value ? now : { ...now, [role]: value }));
  }, []);

  const chosen = useCallback(
    (role: DeviceRole) => {
      const settings = shellRef.current.settings;
      return role === 'microphone' ? settings.microphoneId : settings.outputDeviceId;
    },
    [shellRef],
  );

  const switchTo = useCallback(
    (role: DeviceRole, deviceId: string) => {
      const session = shellRef.current.session;
      if (!session) return;
      const switching =
        role === 'microphone' ? session.setMicrophone(deviceId) : session.setOutputDevice(deviceId);
      switching.catch((e: unknown) => onError(messageOf(e, DEVICE_SWITCH_FAILED[role])));
    },
    [shellRef, onError],
  );

  const check = useCallback(async () => {
    const lists = await deps.listAudioDevices().catch(() => null);
    if (!lists || !shellRef.current.session) return;
    const fallback = shellRef.current.deviceFallback;
    for (const role of ROLES) {
      const list = role === 'microphone' ? lists.microphones : lists.outputs;
      const presence = devicePresence(chosen(role), list);
      if (presence === 'unknown') continue;
      if (!fallback[role]) {
        if (presence !== 'missing') continue;
        fallback[role] = true;
        switchTo(role, '');
      }
      notice(role, presence === 'present' ? 'back' : 'gone');
    }
  }, [deps, shellRef, chosen, switchTo, notice]);

  useEffect(() => {
    if (!voiceConnected) return;
    void check();
    return deps.watchDeviceChanges(() => void check());
  }, [deps, voiceConnected, check]);

  /** The user made a new choice for `role`: an earlier fallback no longer applies. */
  const forget = useCallback(
    (role: DeviceRole) => {
      shellRef.current.deviceFallback[role] = false;
      notice(role, null);
    },
    [shellRef, notice],
  );

  /** Takes the returned device again. */
  const reuse = useCallback(
    (role: DeviceRole) => {
      forget(role);
      switchTo(role, chosen(role));
    },
    [forget, switchTo, chosen],
  );

  return { notices, forget, reuse };
}
