import { useEffect, useState } from 'react';
import { listMicrophones, listOutputs, type AudioDeviceEntry } from '../../services/devices';

/**
 * Microphones and outputs, listed afresh each time `active` turns true (both at once); a failed
 * list is empty. The lists are not refreshed while `active` stays true.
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
    listMicrophones()
      .catch(() => [])
      .then(show(setMicrophones));
    listOutputs()
      .catch(() => [])
      .then(show(setOutputs));
    return () => {
      gone = true;
    };
  }, [active]);
  return { microphones, outputs };
}
