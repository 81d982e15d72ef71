/** The client's update state, as the banner and the settings sheet show it. */
export type UpdateStatus =
  | { kind: 'unsupported' }
  | { kind: 'checking' }
  | { kind: 'upToDate'; version: string }
  | {
      kind: 'available';
      version: string;
      current: string;
      /** false: this system cannot install it (the host says so); absent means it can. */
      installable?: false;
    }
  | { kind: 'downloading'; version: string; progress: number }
  | { kind: 'installing'; version: string }
  /** `message`: the German text; `detail`: the host's own words, for the debug read-out. */
  | { kind: 'error'; message: string; detail?: string }
  | { kind: 'idle'; version: string };

/** The German text of a status, or null when the sheet should show its own default hint. */
export function updateStatusText(status: UpdateStatus | null | undefined): string | null {
  switch (status?.kind) {
    case 'unsupported':
      return 'Updates nur in der Desktop-App.';
    case 'checking':
      return 'Suche nach Updates…';
    case 'upToDate':
      return `Du hast die neueste Version (${status.version}).`;
    case 'available':
      return `Update ${status.version} verfügbar (aktuell ${status.current}).`;
    case 'downloading':
      return `Lade ${status.version}… ${status.progress}%`;
    case 'installing':
      return `Installiere ${status.version}… App startet neu.`;
    case 'error':
      return `Update-Fehler: ${status.message}`;
    case 'idle':
      return `Version ${status.version}`;
    default:
      return null;
  }
}
