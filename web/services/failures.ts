/**
 * What the player reads when something failed: one German text per kind of failure, picked by
 * what the failure is (our own reason code, the HTTP status, no answer at all, the voice SDK's
 * error class and reason, the browser's device error name), never by the words that came with
 * it. Backend, voice server and browser phrase their errors in English and change them at will;
 * those words reach the debug read-out only (`messageOf`).
 */
import { ApiError, BackendUnreachableError } from './api';
import { connectNoticeOf } from './connectFailure';
import { ClientError, errorText, type ClientErrorCode } from './errors';

/** Where the failure happened: the same status means something else at sign-in than at voice. */
export type FailurePlace = 'login' | 'poll' | 'voice' | 'talk' | 'mic-switch' | 'output-switch';

interface PlaceTexts {
  /** A failure of no known kind that has words of its own (which are not shown). */
  unknown: ClientErrorCode;
  /** A failure of no known kind without any message: the fixed fallback of that place. */
  bare: ClientErrorCode;
  /** HTTP statuses that mean something particular here. */
  statuses?: Readonly<Record<number, ClientErrorCode>>;
  /** The browser's device errors concern the microphone here. */
  microphone?: boolean;
}

const PLACES: Readonly<Record<FailurePlace, PlaceTexts>> = {
  login: {
    unknown: 'LOGIN_NOTICE',
    bare: 'LOGIN_FAILED',
    statuses: { 401: 'LOGIN_DENIED', 403: 'LOGIN_DENIED' },
  },
  poll: {
    unknown: 'LOGIN_NOTICE',
    bare: 'POLL_FAILED',
    statuses: {
      400: 'LOGIN_CODE_INVALID',
      401: 'LOGIN_DENIED',
      403: 'LOGIN_DENIED',
      404: 'LOGIN_CODE_INVALID',
      410: 'LOGIN_CODE_EXPIRED',
    },
  },
  voice: {
    unknown: 'VOICE_CONNECT_NOTICE',
    bare: 'VOICE_CONNECT_FAILED',
    statuses: { 403: 'VOICE_ACCESS_DENIED' },
    microphone: true,
  },
  talk: { unknown: 'TALK_FAILED', bare: 'MIC_ERROR', microphone: true },
  'mic-switch': { unknown: 'MIC_SWITCH_NOTICE', bare: 'MIC_SWITCH_FAILED', microphone: true },
  'output-switch': { unknown: 'OUTPUT_SWITCH_FAILED', bare: 'OUTPUT_SWITCH_FAILED' },
};

/** The text for an HTTP status that refused the request. */
export function statusCode(status: number, place: FailurePlace): ClientErrorCode {
  const own = PLACES[place].statuses?.[status];
  if (own) return own;
  if (status === 400) return 'REQUEST_REJECTED';
  if (status === 401) return 'SESSION_EXPIRED';
  if (status === 403) return 'ACCESS_DENIED';
  if (status === 404) return 'NOT_FOUND';
  if (status === 429) return 'RATE_LIMITED';
  if (status >= 500) return 'SERVER_ERROR';
  return 'REQUEST_FAILED';
}

/**
 * The LiveKit SDK's `ConnectionError` by its reason (numbers of `ConnectionErrorReason`): told by
 * its class name, so that this module does not load the SDK before voice is wanted.
 */
const CONNECTION_REASONS: readonly (ClientErrorCode | null)[] = [
  /* NotAllowed */ 'VOICE_ACCESS_DENIED',
  /* ServerUnreachable */ 'VOICE_SERVER_UNREACHABLE',
  /* InternalError */ null,
  /* Cancelled */ 'VOICE_CONNECT_CANCELLED',
  /* LeaveRequest */ 'VOICE_REMOVED',
  /* Timeout */ 'VOICE_SERVER_UNREACHABLE',
  /* WebSocket */ 'VOICE_SERVER_UNREACHABLE',
  /* ServiceNotFound */ 'VOICE_SERVER_UNREACHABLE',
];

function sdkCode(error: unknown): ClientErrorCode | null {
  if (!(error instanceof Error) || error.name !== 'ConnectionError') return null;
  // An internal error is the media path when the server let the client in, else the server.
  if (connectNoticeOf(error) === 'VOICE_MEDIA_UNREACHABLE') return 'VOICE_MEDIA_UNREACHABLE';
  const reason = (error as { reason?: unknown }).reason;
  const code = typeof reason === 'number' ? CONNECTION_REASONS[reason] : undefined;
  return code ?? 'VOICE_CONNECT_NOTICE';
}

/** `getUserMedia` and track errors by their DOMException name (older Chromium names too). */
const DEVICE_ERRORS: Readonly<Record<string, ClientErrorCode>> = {
  NotAllowedError: 'MIC_DENIED',
  PermissionDeniedError: 'MIC_DENIED',
  SecurityError: 'MIC_DENIED',
  NotFoundError: 'MIC_NOT_FOUND',
  DevicesNotFoundError: 'MIC_NOT_FOUND',
  OverconstrainedError: 'MIC_NOT_FOUND',
  NotReadableError: 'MIC_BUSY',
  TrackStartError: 'MIC_BUSY',
};

function deviceCode(error: unknown): ClientErrorCode | null {
  if (typeof error !== 'object' || error === null) return null;
  const name = (error as { name?: unknown }).name;
  return typeof name === 'string' ? (DEVICE_ERRORS[name] ?? null) : null;
}

/** Whether the failure is an object with words of its own (a bare string or value is not). */
function hasMessage(error: unknown): boolean {
  if (typeof error !== 'object' || error === null) return false;
  const message = (error as { message?: unknown }).message;
  return typeof message === 'string' && message !== '';
}

/** The reason code of a failure at `place`. */
export function failureCode(error: unknown, place: FailurePlace): ClientErrorCode {
  if (error instanceof ClientError) return error.code;
  if (error instanceof ApiError) return statusCode(error.status, place);
  if (error instanceof BackendUnreachableError) return 'SERVER_UNREACHABLE';
  const texts = PLACES[place];
  const known = sdkCode(error) ?? (texts.microphone ? deviceCode(error) : null);
  if (known) return known;
  return hasMessage(error) ? texts.unknown : texts.bare;
}

/** The German text the player sees for a failure at `place`. */
export function failureText(error: unknown, place: FailurePlace): string {
  return errorText(failureCode(error, place));
}

/** The error line under the notice of a failed connect: only what the notice does not say. */
export function connectFailureLine(failure: unknown): string | null {
  const line = failureText(failure, 'voice');
  return line === errorText(connectNoticeOf(failure)) ? null : line;
}
