import { useCallback, useEffect, useRef, useState } from 'react';
import { devicePresence } from '../../services/devices';
import { messageOf, type ClientErrorCode } from '../../services/errors';
import type { ClientSettings } from '../../services/settings';
import type { VoiceSessionApi } from '../voice';
import type { ShellDeps } from './deps';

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
const SWITCH_FAILED: Record<DeviceRole, ClientErrorCode> = {
  microphone: 'MIC_FALLBACK_FAILED',
  output: 'OUTPUT_SWITCH_FAILED',
};
const ROLES: DeviceRole[] = ['microphone', 'output'];

/** What the fallback reads of the shell. */
export interface FallbackInputs {
  settings(): ClientSettings;
  session(): VoiceSessionApi | null;
  onError(message: string): void;
}

/**
 * While voice is up: when the chosen microphone or output disappears, the session switches to
 * the system default at once and the screen says so. The stored choice stays; when the device
 * comes back it is offered (`reuse`), never switched to by itself.
 */
export function useDeviceFallback(
  deps: ShellDeps,
  inputs: FallbackInputs,
  voiceConnected: boolean,
) {
  const { notices, notice } = useNotices();
  /** Chosen devices that went away during a call: voice uses the system default instead. */
  const fallbackRef = useRef({ microphone: false, output: false });

  const { chosen, switchTo } = useSwitching(inputs);

  const check = useCallback(async () => {
    const lists = await deps.listAudioDevices().catch(() => null);
    if (!lists || !inputs.session()) return;
    for (const role of ROLES) {
      const list = role === 'microphone' ? lists.microphones : lists.outputs;
      const seen = judge(fallbackRef.current, role, devicePresence(chosen(role), list));
      if (seen === 'switch') switchTo(role, '');
      if (seen !== null) notice(role, seen === 'back' ? 'back' : 'gone');
    }
  }, [deps, inputs, chosen, switchTo, notice]);

  useEffect(() => {
    if (!voiceConnected) return;
    void check();
    return deps.watchDeviceChanges(() => void check());
  }, [deps, voiceConnected, check]);

  /** The user made a new choice for `role`: an earlier fallback no longer applies. */
  const forget = useCallback(
    (role: DeviceRole) => {
      fallbackRef.current[role] = false;
      notice(role, null);
    },
    [notice],
  );

  /** Takes the returned device again. */
  const reuse = useCallback(
    (role: DeviceRole) => {
      forget(role);
      switchTo(role, chosen(role));
    },
    [forget, switchTo, chosen],
  );

  /** Which devices voice is to replace by the default when it (re)joins. */
  const fallback = useCallback(() => ({ ...fallbackRef.current }), []);

  return { notices, forget, reuse, fallback };
}

/**
 * What one device list means for `role`: null (nothing to say), "switch" (the chosen device
 * just went away; the fallback is recorded), "gone" or "back" (while a fallback holds).
 */
function judge(
  fallback: Record<DeviceRole, boolean>,
  role: DeviceRole,
  presence: ReturnType<typeof devicePresence>,
): 'switch' | 'gone' | 'back' | null {
  if (presence === 'unknown') return null;
  if (!fallback[role]) {
    if (presence !== 'missing') return null;
    fallback[role] = true;
    return 'switch';
  }
  return presence === 'present' ? 'back' : 'gone';
}

/** The notice shown for each device role. */
function useNotices() {
  const [notices, setNotices] = useState<Record<DeviceRole, DeviceNotice>>({
    microphone: null,
    output: null,
  });
  const notice = useCallback((role: DeviceRole, value: DeviceNotice) => {
    setNotices((now) => (now[role] === value ? now : { ...now, [role]: value }));
  }, []);
  return { notices, notice };
}

/** The device chosen for a role, and switching the session to a device. */
function useSwitching(inputs: FallbackInputs) {
  const chosen = useCallback(
    (role: DeviceRole) => {
      const settings = inputs.settings();
      return role === 'microphone' ? settings.microphoneId : settings.outputDeviceId;
    },
    [inputs],
  );

  const switchTo = useCallback(
    (role: DeviceRole, deviceId: string) => {
      const session = inputs.session();
      if (!session) return;
      const switching =
        role === 'microphone' ? session.setMicrophone(deviceId) : session.setOutputDevice(deviceId);
      switching.catch((e: unknown) => inputs.onError(messageOf(e, SWITCH_FAILED[role])));
    },
    [inputs],
  );
  return { chosen, switchTo };
}
