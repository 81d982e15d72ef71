import { isDesktopHost } from '../../host/detect';
import type { DownloadEvent } from '../../host/updater';
import type { UpdateStatus } from './updateStatus';

export type ReportUpdate = (status: UpdateStatus) => void;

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

function failureText(error: unknown): string {
  // Host commands fail with a plain string, which is shown unchanged.
  return error instanceof Error ? error.message : String(error);
}

/**
 * The quiet check at start-up, inside the desktop host only: "available" or "idle", and on any
 * failure nothing at all.
 */
export async function startupUpdateCheck(report: ReportUpdate): Promise<void> {
  if (!isDesktopHost()) return;
  try {
    const { check } = await import('../../host/updater');
    const update = await check();
    const current = await getAppVersion();
    report(
      update
        ? { kind: 'available', version: update.version, current }
        : { kind: 'idle', version: current },
    );
  } catch {
    // a failed start-up check shows nothing; the user can still check from the settings
  }
}

/** One whole update: check, download with progress, installation and restart. Never throws. */
export async function runUpdate(report: ReportUpdate): Promise<void> {
  if (!isDesktopHost()) {
    report({ kind: 'unsupported' });
    return;
  }
  try {
    const current = await getAppVersion();
    report({ kind: 'checking' });
    const { check } = await import('../../host/updater');
    const update = await check();
    if (!update) {
      report({ kind: 'upToDate', version: current });
      return;
    }
    const version = update.version;
    report({ kind: 'available', version, current });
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
    report({ kind: 'error', message: failureText(error) });
  }
}
