import { isDesktopHost } from '../../host/detect';
import type { DownloadEvent, Update } from '../../host/updater';
import { errorText, type ClientErrorCode } from '../../services/errors';
import type { UpdateStatus } from './updateStatus';

export type ReportUpdate = (status: UpdateStatus) => void;

/** How often a quiet check that could not reach the update server is tried again. */
export const QUIET_RETRY_MS = 60 * 60 * 1000;
/** A shorter retry for tests of the whole program (at least one second); unset in normal use. */
export const QUIET_RETRY_STORAGE_KEY = 'brakmoor-voice-update-retry-ms';

export function quietRetryMs(): number {
  try {
    const value = Number(globalThis.localStorage.getItem(QUIET_RETRY_STORAGE_KEY));
    return Number.isFinite(value) && value >= 1000 ? value : QUIET_RETRY_MS;
  } catch {
    return QUIET_RETRY_MS;
  }
}

/** The offer as a status; an offer this system cannot install says so. */
function offered(update: Update, current: string): UpdateStatus {
  const status: UpdateStatus = { kind: 'available', version: update.version, current };
  return update.installable ? status : { ...status, installable: false };
}

/** "web" in a plain browser; inside the desktop host the version the host reports. */
export async function getAppVersion(): Promise<string> {
  if (!isDesktopHost()) return 'web';
  const { getVersion } = await import('../../host/app');
  return getVersion();
}

/** Whole percent of the download, halves upwards, capped at 100; 0 while the size is unknown. */
export function downloadPercent(received: number, total: number): number {
  if (!(total > 0)) return 0;
  return Math.min(100, Math.round((received / total) * 100));
}

/**
 * The host's update service fails with a plain English string (its own fixed phrases, with the
 * update server's or the network's words inside). The player reads the German text of the kind;
 * the host's string stays in the record as `detail`, for the debug read-out.
 */
const UPDATE_FAILURES: readonly [RegExp, ClientErrorCode][] = [
  [/signature|minisign|signed for version/i, 'UPDATE_SIGNATURE'],
  [/^(error sending request|could not fetch a valid release json)/i, 'UPDATE_UNREACHABLE'],
  [/^download request failed/i, 'UPDATE_DOWNLOAD'],
];

/** The "error" status of a failed check, download or installation. */
export function updateFailure(error: unknown): UpdateStatus {
  const detail = error instanceof Error ? error.message : String(error);
  const code = UPDATE_FAILURES.find(([pattern]) => pattern.test(detail))?.[1] ?? 'UPDATE_FAILED';
  return { kind: 'error', message: errorText(code), detail };
}

/**
 * The quiet check at start-up, inside the desktop host only: "available" or "idle", and on any
 * failure nothing at all. False when it failed (the shell tries again later).
 */
export async function startupUpdateCheck(report: ReportUpdate): Promise<boolean> {
  if (!isDesktopHost()) return true;
  try {
    const { check } = await import('../../host/updater');
    const update = await check();
    const current = await getAppVersion();
    report(update ? offered(update, current) : { kind: 'idle', version: current });
    return true;
  } catch {
    // a failed start-up check shows nothing; the user can still check from the settings
    return false;
  }
}

/** "Nach Updates suchen": checks and offers, never installs. Never throws. */
export async function checkForUpdate(report: ReportUpdate): Promise<void> {
  if (!isDesktopHost()) {
    report({ kind: 'unsupported' });
    return;
  }
  try {
    await checkAndOffer(report);
  } catch (error) {
    report(updateFailure(error));
  }
}

/** Reports "checking", then the offer or "upToDate"; the offer, if there is one. */
async function checkAndOffer(report: ReportUpdate): Promise<Update | null> {
  const current = await getAppVersion();
  report({ kind: 'checking' });
  const { check } = await import('../../host/updater');
  const update = await check();
  report(update ? offered(update, current) : { kind: 'upToDate', version: current });
  return update;
}

/**
 * One whole update: check, download with progress, installation and restart. Never throws. An
 * offer this system cannot install ends at "available".
 */
export async function runUpdate(report: ReportUpdate): Promise<void> {
  if (!isDesktopHost()) {
    report({ kind: 'unsupported' });
    return;
  }
  try {
    const update = await checkAndOffer(report);
    // No offer, or one this system cannot install: the offer stays, nothing is downloaded.
    if (!update?.installable) return;
    const version = update.version;
    let received = 0;
    let total = 0;
    await update.downloadAndInstall((event: DownloadEvent) => {
      if (event.event === 'Started') {
        total = event.data.contentLength ?? 0;
        report({ kind: 'downloading', version, progress: 0 });
      } else if (event.event === 'Progress') {
        received += event.data.chunkLength;
        report({ kind: 'downloading', version, progress: downloadPercent(received, total) });
      } else if (event.event === 'Finished') {
        report({ kind: 'installing', version });
      }
    });
    const { relaunch } = await import('../../host/process');
    await relaunch();
  } catch (error) {
    report(updateFailure(error));
  }
}
