/** The backend REST client. */
import { apiBaseUrl } from '../deployment';
import { getStoredToken, setStoredToken } from './token';
import { ClientError, errorText } from './errors';

export { getStoredToken, setStoredToken, TOKEN_STORAGE_KEY } from './token';

/** The signed-in account. */
export interface BackendUser {
  steam_id: string;
  persona_name?: string;
}

export interface DeviceCodeResponse {
  device_code: string;
  user_code: string;
  verification_uri_complete: string;
  /** Polling period in seconds; the client uses at least 2. */
  interval?: number;
}

export interface DevicePollResponse {
  /** "approved" ends the login; anything else means keep polling. */
  status: string;
  token?: string;
  user?: BackendUser;
}

export interface VoiceTokenResponse {
  url: string;
  token: string;
  room?: string;
}

/** A non-2xx answer: the message is the body's `error`, else the status text (maybe empty). */
export class ApiError extends Error {
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
    this.name = 'ApiError';
  }
}

/** A request that got no answer at all (no network, backend down, cut off); keeps the cause. */
export class BackendUnreachableError extends Error {
  constructor(cause: unknown) {
    super(cause instanceof Error ? cause.message : String(cause), { cause });
    this.name = 'BackendUnreachableError';
  }
}

/**
 * Sends one JSON request to `apiBaseUrl` + path. Content-Type is set on every request, the
 * bearer header whenever a token is stored. An empty or non-JSON body (and a JSON value that is
 * not an object, such as null) counts as an empty record.
 */
export async function apiRequest<T = Record<string, unknown>>(
  path: string,
  init: RequestInit = {},
): Promise<T> {
  const headers = new Headers(init.headers);
  headers.set('Content-Type', 'application/json');
  const token = getStoredToken();
  if (token) headers.set('Authorization', `Bearer ${token}`);
  let response: Response;
  try {
    response = await fetch(apiBaseUrl + path, { ...init, method: init.method ?? 'GET', headers });
  } catch (error) {
    throw new BackendUnreachableError(error);
  }
  let body: unknown;
  try {
    body = JSON.parse(await response.text());
  } catch {
    body = {};
  }
  // JSON null or a bare number is no record either: callers read members, so use the empty one.
  if (!isRecord(body)) body = {};
  if (!response.ok) {
    const error = (body as Record<string, unknown>).error;
    throw new ApiError(
      typeof error === 'string' && error !== '' ? error : response.statusText,
      response.status,
    );
  }
  return body as T;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

/** Shown on the login card when the backend no longer accepts the stored token. */
export const SESSION_EXPIRED = errorText('SESSION_EXPIRED');
/** Bound on the logout call, so "Abmelden" never waits long on a backend that does not answer. */
export const LOGOUT_TIMEOUT_MS = 5000;

/** Whether a failure is the backend refusing the client token (HTTP 401). */
export function isUnauthorized(error: unknown): boolean {
  return error instanceof ApiError && error.status === 401;
}

/** Outcome of the who-am-I check. */
export type SessionCheck =
  | { kind: 'user'; user: BackendUser }
  /** No token stored: nobody signed in, no request sent. */
  | { kind: 'none' }
  /** The backend refused the token (401); it has been removed. */
  | { kind: 'expired' }
  /** The backend could not be asked (no network, not up, 5xx); the token is kept. */
  | { kind: 'offline'; message: string };

/**
 * The who-am-I check. Only a 401 removes the stored token: a backend that is not up yet or a
 * missing network says nothing about the token. Never rejects.
 */
export async function checkSession(): Promise<SessionCheck> {
  if (!getStoredToken()) return { kind: 'none' };
  try {
    return { kind: 'user', user: await apiRequest<BackendUser>('/auth/me') };
  } catch (error) {
    if (!isUnauthorized(error)) {
      return { kind: 'offline', message: error instanceof Error ? error.message : String(error) };
    }
    forgetToken();
    return { kind: 'expired' };
  }
}

/** Removes the stored token; storage that refuses takes the token with it. */
export function forgetToken(): void {
  try {
    setStoredToken(null);
  } catch {
    // storage unavailable: nothing more to do
  }
}

/** Revokes the stored token on the backend (POST /auth/logout); the caller forgets it after. */
export async function logout(): Promise<void> {
  await apiRequest('/auth/logout', {
    method: 'POST',
    signal: AbortSignal.timeout(LOGOUT_TIMEOUT_MS),
  });
}

export function requestDeviceCode(): Promise<DeviceCodeResponse> {
  return apiRequest<DeviceCodeResponse>('/auth/device/code', { method: 'POST' });
}

export function pollDeviceCode(deviceCode: string): Promise<DevicePollResponse> {
  return apiRequest<DevicePollResponse>('/auth/device/poll', {
    method: 'POST',
    body: JSON.stringify({ device_code: deviceCode }),
  });
}

/** The voice token; an answer without its address and token is refused here, not by the SDK. */
export async function fetchVoiceToken(): Promise<VoiceTokenResponse> {
  const answer = await apiRequest<Partial<VoiceTokenResponse>>('/voice/token', { method: 'POST' });
  if (!isText(answer.url) || !isText(answer.token)) throw new ClientError('BAD_RESPONSE');
  return answer as VoiceTokenResponse;
}

/** A non-empty string. */
export function isText(value: unknown): value is string {
  return typeof value === 'string' && value !== '';
}
