/**
 * The persisted settings record. The store keeps no copy in memory; the shell holds the
 * current record and saves every change at once.
 */

export type TalkMode = 'ptt' | 'vad';
/** Push-to-talk: the microphone is open while the key is held, or each press opens or closes it. */
export type PttMode = 'hold' | 'toggle';

/** Longest wait after the key's release before the microphone closes (ms). */
export const MAX_PTT_RELEASE_DELAY_MS = 500;
/** Shortest and longest whisper range (m); the voice engine limits it the same way. */
export const WHISPER_RANGE_MIN_M = 3;
export const WHISPER_RANGE_MAX_M = 30;

/** The persisted fields, in the order in which they are written to storage. */
export interface ClientSettings {
  spatial3d: boolean;
  debug: boolean;
  pttShortcut: string;
  microphoneId: string;
  outputDeviceId: string;
  talkMode: TalkMode;
  vadThreshold: number;
  masterVolume: number;
  playerVolumes: Record<string, number>;
  /** Players muted with one click, each with the volume to go back to when unmuted. */
  mutedPlayers: Record<string, number>;
  onboardingComplete: boolean;
  /** Desktop host: closing the window keeps the program running in the tray. */
  closeToTray: boolean;
  pttMode: PttMode;
  /** Hold mode: the microphone stays open this long after the release, 0 to 500 ms. */
  pttReleaseDelayMs: number;
  /** Short local tones when the microphone opens and closes; never sent to anyone. */
  pttSoundCues: boolean;
  /** RNNoise between the microphone and what others hear (and what voice activation measures). */
  noiseSuppression: boolean;
  /** The engine's own echo cancellation on the microphone capture. */
  echoCancellation: boolean;
  /** The engine's own automatic gain control on the microphone capture. */
  autoGainControl: boolean;
  /**
   * The names of the chosen devices as the webview showed them. Ids may change from one start to
   * the next (the desktop host gives new ones on every page load); the name finds them again.
   */
  microphoneLabel: string;
  outputDeviceLabel: string;
  /** The whisper key: held, it opens the microphone for the whisper range alone; "" for none. */
  whisperShortcut: string;
  /** How far a whisper reaches, 3 to 30 m. */
  whisperRangeM: number;
}

export const SETTINGS_STORAGE_KEY = 'brakmoor-voice-settings';
/** Upper end of every volume (master and per player). */
export const MAX_VOLUME = 1.5;
/** Upper end of the master volume, the gain of the whole mix. */
export const MASTER_VOLUME_MAX = MAX_VOLUME;
/** Upper end of one player's volume. */
export const PLAYER_VOLUME_MAX = MAX_VOLUME;

/** The defaults, frozen; use `defaultSettings()` for a record of your own. */
export const DEFAULT_SETTINGS: Readonly<ClientSettings> = Object.freeze({
  spatial3d: false,
  debug: false,
  pttShortcut: 'R',
  microphoneId: '',
  outputDeviceId: '',
  talkMode: 'ptt',
  vadThreshold: 0.06,
  masterVolume: 1,
  playerVolumes: Object.freeze({}) as Record<string, number>,
  mutedPlayers: Object.freeze({}) as Record<string, number>,
  onboardingComplete: false,
  closeToTray: false,
  pttMode: 'hold',
  pttReleaseDelayMs: 150,
  pttSoundCues: false,
  noiseSuppression: true,
  echoCancellation: true,
  autoGainControl: true,
  microphoneLabel: '',
  outputDeviceLabel: '',
  whisperShortcut: '',
  whisperRangeM: 10,
});

/** A fresh copy of the defaults with its own empty `playerVolumes` and `mutedPlayers`. */
export function defaultSettings(): ClientSettings {
  return { ...DEFAULT_SETTINGS, playerVolumes: {}, mutedPlayers: {} };
}

/** `fallback` for a non-number or non-finite value, else the value limited to [0, 1.5]. */
export function clampVolume(value: unknown, fallback: number): number {
  return clampNumber(value, fallback, MAX_VOLUME);
}

/** `fallback` for a non-number or non-finite value, else the value limited to [0, 1]. */
export function clampUnit(value: unknown, fallback: number): number {
  return clampNumber(value, fallback, 1);
}

/** `fallback` for a non-number, else the value rounded and limited to [0, 500] ms. */
export function clampReleaseDelay(value: unknown, fallback: number): number {
  return Math.round(clampNumber(value, fallback, MAX_PTT_RELEASE_DELAY_MS));
}

/** `fallback` for a non-number, else the value rounded to whole metres and limited to [3, 30]. */
export function clampWhisperRange(value: unknown, fallback: number): number {
  const metres = Math.round(clampNumber(value, fallback, WHISPER_RANGE_MAX_M));
  return Math.max(WHISPER_RANGE_MIN_M, metres);
}

function clampNumber(value: unknown, fallback: number, max: number): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return fallback;
  return Math.min(max, Math.max(0, value));
}

function isJsonObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/**
 * A new map with one clamped entry (fallback 1) per member with a non-empty name; anything that
 * is not a JSON object gives an empty map. Member names such as "__proto__" stay plain entries.
 */
export function sanitizePlayerVolumes(value: unknown): Record<string, number> {
  if (!isJsonObject(value)) return {};
  const entries: [string, number][] = [];
  for (const id of Object.keys(value)) {
    if (id !== '') entries.push([id, clampVolume(value[id], 1)]);
  }
  return Object.fromEntries(entries);
}

function flag(value: unknown, fallback: boolean): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

function repair(raw: unknown): ClientSettings {
  const d = defaultSettings();
  if (!isJsonObject(raw)) return d;
  const shortcut = typeof raw.pttShortcut === 'string' ? raw.pttShortcut.trim() : '';
  return {
    spatial3d: typeof raw.spatial3d === 'boolean' ? raw.spatial3d : d.spatial3d,
    debug: typeof raw.debug === 'boolean' ? raw.debug : d.debug,
    pttShortcut: shortcut !== '' ? shortcut : d.pttShortcut,
    microphoneId: typeof raw.microphoneId === 'string' ? raw.microphoneId : '',
    outputDeviceId: typeof raw.outputDeviceId === 'string' ? raw.outputDeviceId : '',
    talkMode: raw.talkMode === 'vad' ? 'vad' : 'ptt',
    vadThreshold: clampUnit(raw.vadThreshold, d.vadThreshold),
    masterVolume: clampVolume(raw.masterVolume, d.masterVolume),
    playerVolumes: sanitizePlayerVolumes(raw.playerVolumes),
    mutedPlayers: sanitizePlayerVolumes(raw.mutedPlayers),
    onboardingComplete:
      typeof raw.onboardingComplete === 'boolean' ? raw.onboardingComplete : d.onboardingComplete,
    closeToTray: typeof raw.closeToTray === 'boolean' ? raw.closeToTray : d.closeToTray,
    pttMode: raw.pttMode === 'toggle' ? 'toggle' : 'hold',
    pttReleaseDelayMs: clampReleaseDelay(raw.pttReleaseDelayMs, d.pttReleaseDelayMs),
    pttSoundCues: typeof raw.pttSoundCues === 'boolean' ? raw.pttSoundCues : d.pttSoundCues,
    noiseSuppression: flag(raw.noiseSuppression, d.noiseSuppression),
    echoCancellation: flag(raw.echoCancellation, d.echoCancellation),
    autoGainControl: flag(raw.autoGainControl, d.autoGainControl),
    microphoneLabel: typeof raw.microphoneLabel === 'string' ? raw.microphoneLabel : '',
    outputDeviceLabel: typeof raw.outputDeviceLabel === 'string' ? raw.outputDeviceLabel : '',
    whisperShortcut: typeof raw.whisperShortcut === 'string' ? raw.whisperShortcut.trim() : '',
    whisperRangeM: clampWhisperRange(raw.whisperRangeM, d.whisperRangeM),
  };
}

/** Reads and repairs the stored record, field by field. Never throws. */
export function loadSettings(): ClientSettings {
  try {
    const text = globalThis.localStorage.getItem(SETTINGS_STORAGE_KEY);
    if (!text) return defaultSettings();
    return repair(JSON.parse(text));
  } catch {
    return defaultSettings();
  }
}

/** Writes the whole record (members in table order) in one write; storage failures propagate. */
export function saveSettings(settings: ClientSettings): void {
  const ordered: ClientSettings = {
    spatial3d: settings.spatial3d,
    debug: settings.debug,
    pttShortcut: settings.pttShortcut,
    microphoneId: settings.microphoneId,
    outputDeviceId: settings.outputDeviceId,
    talkMode: settings.talkMode,
    vadThreshold: settings.vadThreshold,
    masterVolume: settings.masterVolume,
    playerVolumes: settings.playerVolumes,
    mutedPlayers: settings.mutedPlayers,
    onboardingComplete: settings.onboardingComplete,
    closeToTray: settings.closeToTray,
    pttMode: settings.pttMode,
    pttReleaseDelayMs: settings.pttReleaseDelayMs,
    pttSoundCues: settings.pttSoundCues,
    noiseSuppression: settings.noiseSuppression,
    echoCancellation: settings.echoCancellation,
    autoGainControl: settings.autoGainControl,
    microphoneLabel: settings.microphoneLabel,
    outputDeviceLabel: settings.outputDeviceLabel,
    whisperShortcut: settings.whisperShortcut,
    whisperRangeM: settings.whisperRangeM,
  };
  globalThis.localStorage.setItem(SETTINGS_STORAGE_KEY, JSON.stringify(ordered));
}
