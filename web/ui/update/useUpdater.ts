import { useCallback, useEffect, useRef, useState } from 'react';
import { laterVersion, rememberLater } from './laterStore';
import {
  checkForUpdate,
  getAppVersion,
  quietRetryMs,
  runUpdate,
  startupUpdateCheck,
  type ReportUpdate,
} from './updateFlow';
import type { UpdateStatus } from './updateStatus';

/**
 * The shell's update state: the app version ("…" until known), the status and the busy flag,
 * with the quiet start-up check, `checkUpdate` (check and offer), `triggerUpdate` (the whole
 * update; one run at a time) and `later` ("Später": no banner for that version again).
 *
 * A quiet check that could not reach the update server is tried again every hour, when the
 * browser goes online and when the shell calls `retryQuietCheck` (the backend came back), until
 * one check has an answer.
 */
export function useUpdater(): {
  appVersion: string;
  updateStatus: UpdateStatus | null;
  updateBusy: boolean;
  /** The status offers a version the user has not put off. */
  bannerShown: boolean;
  triggerUpdate: () => void;
  checkUpdate: () => void;
  later: () => void;
  retryQuietCheck: () => void;
} {
  const [appVersion, setAppVersion] = useState('…');
  const [updateStatus, setUpdateStatus] = useState<UpdateStatus | null>(null);
  const [updateBusy, setUpdateBusy] = useState(false);
  const busyRef = useRef(false);
  // Set once a check (quiet or asked for) has had an answer: the quiet one is no longer needed.
  const answeredRef = useRef(false);

  const retryQuietCheck = useQuietCheck(answeredRef, busyRef, setUpdateStatus, setAppVersion);

  /** Runs `work` unless a run is going on; busy meanwhile. */
  const exclusive = useCallback((work: (report: ReportUpdate) => Promise<void>) => {
    // A ref, not the state: two presses within one redraw must still start only one run.
    if (busyRef.current) return;
    busyRef.current = true;
    setUpdateBusy(true);
    void work(setUpdateStatus).finally(() => {
      busyRef.current = false;
      setUpdateBusy(false);
    });
  }, []);

  const triggerUpdate = useCallback(() => exclusive(runUpdate), [exclusive]);

  const { checkUpdate, later, bannerShown } = useOffer(exclusive, answeredRef, updateStatus);
  return {
    appVersion,
    updateStatus,
    updateBusy,
    bannerShown,
    triggerUpdate,
    checkUpdate,
    later,
    retryQuietCheck,
  };
}

/**
 * The quiet check at start, learning the app version on the way, and its retries (hourly, when
 * the browser goes online, and when the returned function is called) until one has an answer.
 */
function useQuietCheck(
  answeredRef: React.RefObject<boolean>,
  busyRef: React.RefObject<boolean>,
  setUpdateStatus: (status: UpdateStatus) => void,
  setAppVersion: (version: string) => void,
): () => void {
  const quietRunningRef = useRef(false);
  const goneRef = useRef(false);
  const retryQuietCheck = useCallback(() => {
    if (answeredRef.current || quietRunningRef.current || busyRef.current) return;
    quietRunningRef.current = true;
    void startupUpdateCheck((status) => {
      // A run the user started meanwhile has the newer word.
      if (!goneRef.current && !busyRef.current && !answeredRef.current) setUpdateStatus(status);
    }).then((answered) => {
      quietRunningRef.current = false;
      if (answered) answeredRef.current = true;
    });
  }, [answeredRef, busyRef, setUpdateStatus]);

  useEffect(() => {
    goneRef.current = false;
    getAppVersion().then(
      (version) => !goneRef.current && setAppVersion(version),
      () => undefined,
    );
    retryQuietCheck();
    const timer = setInterval(retryQuietCheck, quietRetryMs());
    window.addEventListener('online', retryQuietCheck);
    return () => {
      goneRef.current = true;
      clearInterval(timer);
      window.removeEventListener('online', retryQuietCheck);
    };
  }, [retryQuietCheck, setAppVersion]);

  return retryQuietCheck;
}

/**
 * Checking when asked, and "Später": the offered version is not shown again (until asked, where
 * this system can install it).
 */
function useOffer(
  exclusive: (work: (report: ReportUpdate) => Promise<void>) => void,
  answeredRef: React.RefObject<boolean>,
  updateStatus: UpdateStatus | null,
) {
  const [putOff, setPutOff] = useState<string | null>(laterVersion);
  const checkUpdate = useCallback(
    () =>
      exclusive((report) =>
        checkForUpdate((status) => {
          if (status.kind === 'available' || status.kind === 'upToDate') answeredRef.current = true;
          // Asked for, an offer this system can install shows even if it was put off before: the
          // banner is where it is installed. One it cannot install stays put off; the settings
          // sheet names it with the download link, and only a newer version brings the notice back.
          if (status.kind === 'available' && status.installable !== false) {
            rememberLater(null);
            setPutOff(null);
          }
          report(status);
        }),
      ),
    [exclusive, answeredRef],
  );

  const later = useCallback(() => {
    if (updateStatus?.kind !== 'available') return;
    rememberLater(updateStatus.version);
    setPutOff(updateStatus.version);
  }, [updateStatus]);

  const bannerShown = updateStatus?.kind === 'available' && updateStatus.version !== putOff;
  return { checkUpdate, later, bannerShown };
}
