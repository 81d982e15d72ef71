import { useCallback, useEffect, useRef, useState } from 'react';
import { getAppVersion, runUpdate, startupUpdateCheck } from './updateFlow';
import type { UpdateStatus } from './updateStatus';

/**
 * The shell's update state: the app version ("…" until known), the status and the busy flag,
 * with the quiet start-up check and `triggerUpdate`, which runs one update at a time.
 */
export function useUpdater(): {
  appVersion: string;
  updateStatus: UpdateStatus | null;
  updateBusy: boolean;
  triggerUpdate: () => void;
} {
  const [appVersion, setAppVersion] = useState('…');
  const [updateStatus, setUpdateStatus] = useState<UpdateStatus | null>(null);
  const [updateBusy, setUpdateBusy] = useState(false);
  const busyRef = useRef(false);

  useEffect(() => {
    let gone = false;
    getAppVersion().then(
      (version) => !gone && setAppVersion(version),
      () => undefined,
    );
    void startupUpdateCheck((status) => !gone && setUpdateStatus(status));
    return () => {
      gone = true;
    };
  }, []);

  const triggerUpdate = useCallback(() => {
    // A ref, not the state: two presses within one redraw must still start only one run.
    if (busyRef.current) return;
    busyRef.current = true;
    setUpdateBusy(true);
    void runUpdate(setUpdateStatus).finally(() => {
      busyRef.current = false;
      setUpdateBusy(false);
    });
  }, []);

  return { appVersion, updateStatus, updateBusy, triggerUpdate };
}
