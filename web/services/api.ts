/** The backend REST client. */
import { apiBaseUrl } from '../deployment';
import { getStoredToken, setStoredToken } from './token';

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
  const response = await fetch(apiBaseUrl + path, {
    ...init,
    method: init.method ?? 'GET',
    headers,
  });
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

/**
 * The who-am-I check: no request without a token; any failure (HTTP or network) removes the
 * stored token and yields null. Never rejects.
 */
export async function fetchCurrentUser(): Promise<BackendUser | null> {
  if (!getStoredToken()) return null;
  try {
    return await apiRequest<BackendUser>('/auth/me');
  } catch {
    try {
      setStoredToken(null);
    } catch {
      // storage refused: nothing more to do
    }
    return null;
  }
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

export function fetchVoiceToken(): Promise<VoiceTokenResponse> {
  return apiRequest<VoiceTokenResponse>('/voice/token', { method: 'POST' });
}
