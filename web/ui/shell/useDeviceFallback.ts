import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import { chosenDevice, refreshedChoice, type DeviceRole } from '../../services/deviceChoice';
import { devicePresence, type AudioDeviceEntry } from '../../services/devices';
import { failureText, type FailurePlace } from '../../services/failures';
import type { ClientSettings } from '../../services/settings';
import type { VoiceSessionApi } from '../voice';
import type { ShellDeps } from './deps';

export type { DeviceRole };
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
const SWITCH_PLACE: Record<DeviceRole, FailurePlace> = {
  microphone: 'mic-switch',
  output: 'output-switch',
};

/** What the fallback reads of the shell. */
export interface FallbackInputs {
  settings(): ClientSettings;
  /** Makes `next` current and saves it, without applying it to the session. */
  replaceSettings(next: ClientSettings): void;
  session(): VoiceSessionApi | null;
  onError(message: string): void;
}

/**
 * While voice is up: when the chosen microphone or output disappears, the session switches to
 * the system default at once and the screen says so. Only a device seen in a list during this
 * run of the client can disappear: a stored choice that is not (yet) listed at start says nothing
 * about a plug (the webview may not reveal the ids yet, or the device was never there today).
 * The stored choice stays; when the device comes back it is offered (`reuse`), never switched to
 * by itself. A new choice or taking the device again ends the notice.
 */
export function useDeviceFallback(
  deps: ShellDeps,
  inputs: FallbackInputs,
  voiceConnected: boolean,
) {
  const { notices, notice } = useNotices();
  const rolesRef = useRef<Record<DeviceRole, RoleWatch>>({
    microphone: { seen: null, fallback: false },
    output: { seen: null, fallback: false },
  });

  const { chosen, switchTo } = useSwitching(inputs);
  const look = useLook(inputs, rolesRef, switchTo, notice);

  const check = useCallback(async () => {
    const lists = await deps.listAudioDevices().catch(() => null);
    if (!lists || !inputs.session()) return;
    look('microphone', lists.microphones);
    look('output', lists.outputs);
  }, [deps, inputs, look]);

  useEffect(() => {
    if (!voiceConnected) return;
    void check();
    return deps.watchDeviceChanges(() => void check());
  }, [deps, voiceConnected, check]);

  /** The user made a new choice for `role`: an earlier fallback no longer applies. */
  const forget = useCallback(
    (role: DeviceRole) => {
      rolesRef.current[role].fallback = false;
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
  const fallback = useCallback(() => {
    const roles = rolesRef.current;
    return { microphone: roles.microphone.fallback, output: roles.output.fallback };
  }, []);

  return { notices, forget, reuse, fallback };
}

/**
 * What one fresh list means for `role`. First the chosen device under a new id (the desktop host
 * gives new ids on every start): the stored choice follows it, and the session, which could not
 * open the old id and took the default, takes it. Then whether the device went away or came back.
 */
function useLook(
  inputs: FallbackInputs,
  rolesRef: RefObject<Record<DeviceRole, RoleWatch>>,
  switchTo: (role: DeviceRole, deviceId: string) => void,
  notice: (role: DeviceRole, value: DeviceNotice) => void,
) {
  return useCallback(
    (role: DeviceRole, list: readonly AudioDeviceEntry[]) => {
      const watch = rolesRef.current[role];
      const settings = inputs.settings();
      // A device that went away is offered back when it returns, never taken by itself.
      const next = watch.fallback ? null : refreshedChoice(settings, role, list);
      const id = chosenDevice(next ?? settings, role).id;
      if (next) inputs.replaceSettings(next);
      if (id !== chosenDevice(settings, role).id) switchTo(role, id);
      const verdict = judge(watch, id, devicePresence(id, list));
      if (verdict === 'switch') switchTo(role, '');
      if (verdict !== null) notice(role, verdict === 'back' ? 'back' : 'gone');
    },
    [inputs, rolesRef, switchTo, notice],
  );
}

/** What the fallback knows of one role in this run of the client. */
interface RoleWatch {
  /** The last chosen device seen in a list with visible ids; null before any. */
  seen: string | null;
  /** The chosen device went away after it was seen: voice uses the system default instead. */
  fallback: boolean;
}

/**
 * What one device list means for the chosen device `id`: null (nothing to say), "switch" (it just
 * went away after having been seen; the fallback is recorded), "gone" or "back" (while a
 * fallback holds).
 */
function judge(
  watch: RoleWatch,
  id: string,
  presence: ReturnType<typeof devicePresence>,
): 'switch' | 'gone' | 'back' | null {
  if (presence === 'unknown' || presence === 'default') return null;
  if (presence === 'present') {
    watch.seen = id;
    return watch.fallback ? 'back' : null;
  }
  if (watch.fallback) return 'gone';
  if (watch.seen !== id) return null;
  watch.fallback = true;
  return 'switch';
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
    (role: DeviceRole) => chosenDevice(inputs.settings(), role).id,
    [inputs],
  );

  const switchTo = useCallback(
    (role: DeviceRole, deviceId: string) => {
      const session = inputs.session();
      if (!session) return;
      const switching =
        role === 'microphone' ? session.setMicrophone(deviceId) : session.setOutputDevice(deviceId);
      // The player reads our German text for the kind of failure, never the engine's words.
      switching.catch((e: unknown) => inputs.onError(failureText(e, SWITCH_PLACE[role])));
    },
    [inputs],
  );
  return { chosen, switchTo };
}
