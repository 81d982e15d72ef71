/**
 * Every failure and trouble notice the client can show, by reason code, with its text. The texts
 * live here and nowhere else; code asks for a text by its reason (`failureText` in `failures.ts`
 * picks the reason of a failure by its kind, never by its words). A few texts stay in English:
 * the debug read-out and the logs, and the fixed fallbacks for a failure that carries nothing at
 * all to tell it by.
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

  // The backend's answers, by HTTP status (its own words go to the debug read-out at most).
  /** No answer at all: no network, backend down, name not found, request cut off. */
  SERVER_UNREACHABLE: 'Server nicht erreichbar – bitte Internetverbindung prüfen.',
  /** 400: the backend refused the request as malformed. */
  REQUEST_REJECTED: 'Der Server hat die Anfrage abgelehnt – bitte erneut versuchen.',
  /** 403 outside the login and voice. */
  ACCESS_DENIED: 'Zugriff verweigert.',
  /** 404: an address the backend does not know (an older or misconfigured backend). */
  NOT_FOUND: 'Dienst nicht gefunden – bitte später erneut versuchen.',
  /** 429: too many requests from this client or network. */
  RATE_LIMITED: 'Zu viele Anfragen – bitte kurz warten und erneut versuchen.',
  /** 5xx: the backend (or a proxy in front of it) failed. */
  SERVER_ERROR: 'Serverfehler – bitte später erneut versuchen.',
  /** Any other refusing status. */
  REQUEST_FAILED: 'Anfrage fehlgeschlagen – bitte erneut versuchen.',
  /** A 2xx answer without the members the client needs (garbage, an HTML page, empty). */
  BAD_RESPONSE: 'Unerwartete Antwort vom Server – bitte später erneut versuchen.',

  // Signing in.
  /** The device code's lifetime ran out before it was approved (410). */
  LOGIN_CODE_EXPIRED: 'Der Code ist abgelaufen – bitte erneut anmelden.',
  /** The backend does not know the device code, or it was used already (400, 404). */
  LOGIN_CODE_INVALID: 'Der Code ist ungültig oder schon benutzt – bitte erneut anmelden.',
  /** The backend refused the sign-in (401, 403). */
  LOGIN_DENIED: 'Anmeldung abgelehnt.',
  /** The sign-in failed in a way nothing more can be said about. */
  LOGIN_NOTICE: 'Anmeldung fehlgeschlagen – bitte erneut versuchen.',
  /** The approved sign-in could not be kept: storage refused the token. */
  TOKEN_NOT_STORED: 'Die Anmeldung ließ sich auf diesem Gerät nicht speichern.',

  // Voice and the microphone.
  /** The backend refused the voice token (403), or the voice server refused the token. */
  VOICE_ACCESS_DENIED: 'Zugang zum Sprachchat abgelehnt.',
  /** The voice server did not answer: down, blocked, or too slow. */
  VOICE_SERVER_UNREACHABLE: 'Sprachserver nicht erreichbar.',
  /** The connect was cut off before it completed. */
  VOICE_CONNECT_CANCELLED: 'Verbindungsaufbau abgebrochen.',
  /** The voice server sent the client away while it was joining. */
  VOICE_REMOVED: 'Vom Sprachserver getrennt.',
  /** The system or the user refused the microphone. */
  MIC_DENIED: 'Mikrofon-Zugriff verweigert – bitte in den Systemeinstellungen erlauben.',
  /** No microphone, or not the one asked for. */
  MIC_NOT_FOUND: 'Kein Mikrofon gefunden.',
  /** The microphone exists but cannot be opened (another program holds it, driver trouble). */
  MIC_BUSY:
    'Mikrofon belegt oder nicht bereit – anderes Programm schließen oder anderes Gerät wählen.',
  /** The microphone chosen in the settings could not be opened, for no known reason. */
  MIC_SWITCH_NOTICE: 'Das gewählte Mikrofon ließ sich nicht öffnen.',
  /** Opening or closing the microphone for talking failed, for no known reason. */
  TALK_FAILED: 'Mikrofon ließ sich nicht ein- oder ausschalten.',

  // Updates, shown after "Update-Fehler: ".
  /** The update server could not be reached, or gave no usable manifest. */
  UPDATE_UNREACHABLE: 'Update-Server nicht erreichbar.',
  /** The update server answered the installer download with an error status. */
  UPDATE_DOWNLOAD: 'Download fehlgeschlagen.',
  /** The download's signature did not hold: nothing was installed. */
  UPDATE_SIGNATURE: 'Signatur ungültig, nichts installiert.',
  /** Any other failure of a check, download or installation. */
  UPDATE_FAILED: 'Update fehlgeschlagen – bitte später erneut versuchen.',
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

/**
 * The failure's own message when it carries a non-empty one, else the text of `fallback`: for the
 * debug read-out and logs. What the player sees comes from `failureText`.
 */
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
