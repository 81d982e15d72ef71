import { useEffect, useState } from 'react';
import type { ClientSettings } from '../../services/settings';
import { refreshedChoices } from '../../services/deviceChoice';
import {
  listMicrophones,
  listOutputs,
  watchDeviceChanges,
  watchMicrophoneGrant,
  type AudioDeviceEntry,
} from '../../services/devices';

/**
 * Microphones and outputs, listed afresh each time `active` turns true (both at once), and while
 * it stays true on every plugged or unplugged device and whenever the microphone is granted: a
 * capture has started somewhere (the microphone test) or `capturing` turned true (a call), since
 * the webview may only now reveal the devices' ids and names. A failed list is empty. `listed`
 * is false until the first lists have come back.
 */
export function useDeviceLists(active: boolean, capturing = false) {
  const [microphones, setMicrophones] = useState<AudioDeviceEntry[]>([]);
  const [outputs, setOutputs] = useState<AudioDeviceEntry[]>([]);
  const [listed, setListed] = useState(false);
  useEffect(() => {
    if (!active) return;
    let gone = false;
    let round = 0;
    const refresh = () => {
      const mine = ++round;
      void Promise.all([listMicrophones().catch(() => []), listOutputs().catch(() => [])]).then(
        ([mics, outs]) => {
          // Only the latest lists count: an earlier round may come back after it.
          if (gone || mine !== round) return;
          setMicrophones(mics);
          setOutputs(outs);
          setListed(true);
        },
      );
    };
    refresh();
    const unwatchDevices = watchDeviceChanges(refresh);
    const unwatchGrant = watchMicrophoneGrant(refresh);
    return () => {
      gone = true;
      unwatchDevices();
      unwatchGrant();
    };
  }, [active, capturing]);
  return { microphones, outputs, listed };
}

/**
 * Once fresh lists are back, the stored choices follow their devices: a device that the webview
 * now lists under a new id (the desktop host gives new ids on every start) is found again by its
 * name, and a choice without a name learns it. `apply` gets the changed record.
 */
export function useRefreshedChoices(
  lists: ReturnType<typeof useDeviceLists>,
  settings: ClientSettings,
  apply: (next: ClientSettings) => void,
) {
  const { microphones, outputs, listed } = lists;
  useEffect(() => {
    if (!listed) return;
    const next = refreshedChoices(settings, { microphones, outputs });
    if (next) apply(next);
  }, [microphones, outputs, listed, settings, apply]);
}
