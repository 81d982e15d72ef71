/** The offered version the user put off with "Später"; its banner is not shown again. */
export const UPDATE_LATER_STORAGE_KEY = 'brakmoor-voice-update-later';

export function laterVersion(): string | null {
  try {
    const value = globalThis.localStorage.getItem(UPDATE_LATER_STORAGE_KEY);
    return value ? value : null;
  } catch {
    return null;
  }
}

/** Remembers `version` (null forgets); storage failures only cost the memory across restarts. */
export function rememberLater(version: string | null): void {
  try {
    if (version) globalThis.localStorage.setItem(UPDATE_LATER_STORAGE_KEY, version);
    else globalThis.localStorage.removeItem(UPDATE_LATER_STORAGE_KEY);
  } catch {
    // kept for this run only
  }
}
