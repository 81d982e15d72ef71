/**
 * Every failure and trouble notice the client can show, by reason code, with its text. The texts
 * live here and nowhere else; code asks for a text by its reason. A few debug and login texts are
 * stay in English: they reach only the debug read-out and the logs, or are quoted as they are.
 */
export const CLIENT_ERROR_TEXTS = {
  /** Voice token request or room connect failed without a message of its own. */
  VOICE_CONNECT_FAILED: 'voice connect failed',
  /** Shown above the failure's own message when joining voice failed; a retry is offered. */
  VOICE_CONNECT_NOTICE:
    'Voice-Verbindung fehlgeschlagen. Server nicht erreichbar oder Zugang abgelehnt.',
  /** In its place when the voice server let the client in but no media path (UDP, TCP) came up. */
  VOICE_MEDIA_UNREACHABLE: 'Sprachserver über UDP und TCP nicht erreichbar',
  /** Push-to-talk press or release failed without a message. */
  MIC_ERROR: 'mic error',
  /** A microphone chosen in the settings could not be switched to. */
  MIC_SWITCH_FAILED: 'mic switch failed',
  /** An output chosen in the settings could not be switched to. */
  OUTPUT_SWITCH_FAILED: 'Ausgabe konnte nicht gewechselt werden',
  /** The session's own output routing refused a device with a non-error value. */
  OUTPUT_DEVICE_FAILED: 'Ausgang konnte nicht gewechselt werden',
  /** The system default microphone could not be taken after the chosen one went away. */
  MIC_FALLBACK_FAILED: 'Mikrofon konnte nicht gewechselt werden',
  /** The device-code request failed without a message. */
  LOGIN_FAILED: 'login failed',
  /** Polling for the login's approval failed without a message. */
  POLL_FAILED: 'poll failed',
  /** The world stream was started without a stored client token. */
  NOT_LOGGED_IN: 'not logged in',
  /** The world stream brought no byte for too long and was cut. */
  WORLD_STREAM_STALLED: 'world stream stalled',
  /** The backend no longer accepts the stored token. */
  SESSION_EXPIRED: 'Sitzung abgelaufen – bitte erneut anmelden',
  /** The settings' level meter could not open the microphone. */
  MIC_LEVEL_ERROR: 'Mikrofon-Zugriff nötig für den Pegel.',
  /** The voice room was lost; rejoining runs. */
  LINK_LOST: 'Verbindung verloren – verbinde neu …',
  MEDIA_LOST: 'Verbindung gestört – kein Ton, verbinde neu …',
  /** The backend cannot be asked; the check is repeated. */
  OFFLINE: 'Offline – verbinde neu …',
  /** No world frame came for a while: positions are unknown. */
  WORLD_STALE: 'Weltdaten unterbrochen',
  /** Voice activation gets no level and keeps the microphone closed. */
  LEVEL_STALLED: 'Sprachaktivierung pausiert – kein Mikrofonpegel, das Mikrofon bleibt zu',
} as const;

export type ClientErrorCode = keyof typeof CLIENT_ERROR_TEXTS;

/** The text shown for `code`. */
export function errorText(code: ClientErrorCode): string {
  return CLIENT_ERROR_TEXTS[code];
}

/** A failure of the client itself, carrying its reason; its message is the reason's text. */
export class ClientError extends Error {
  constructor(
    readonly code: ClientErrorCode,
    options?: { cause?: unknown },
  ) {
    super(CLIENT_ERROR_TEXTS[code], options);
    this.name = 'ClientError';
  }
}

/** The failure's own message when it carries a non-empty one, else the text of `fallback`. */
export function messageOf(error: unknown, fallback: ClientErrorCode): string {
  if (typeof error === 'object' && error !== null && 'message' in error) {
    const message = (error as { message: unknown }).message;
    if (typeof message === 'string' && message !== '') return message;
  }
  return errorText(fallback);
}

/** The failure as an Error object: an error stays itself, anything else becomes its text. */
export function toError(error: unknown): Error {
  return error instanceof Error ? error : new Error(String(error));
}
