import { useEffect, useState } from 'react';
import {
  listMicrophones,
  listOutputs,
  watchDeviceChanges,
  type AudioDeviceEntry,
} from '../../services/devices';

/**
 * Microphones and outputs, listed afresh each time `active` turns true (both at once) and on
 * every plugged or unplugged device while it stays true; a failed list is empty.
 */
export function useDeviceLists(active: boolean) {
  const [microphones, setMicrophones] = useState<AudioDeviceEntry[]>([]);
  const [outputs, setOutputs] = useState<AudioDeviceEntry[]>([]);
  useEffect(() => {
    if (!active) return;
    let gone = false;
    const show = (set: (list: AudioDeviceEntry[]) => void) => (list: AudioDeviceEntry[]) => {
      if (!gone) set(list);
    };
    const refresh = () => {
      listMicrophones()
        .catch(() => [])
        .then(show(setMicrophones));
      listOutputs()
        .catch(() => [])
        .then(show(setOutputs));
    };
    refresh();
    const unwatch = watchDeviceChanges(refresh);
    return () => {
      gone = true;
      unwatch();
    };
  }, [active]);
  return { microphones, outputs };
}
