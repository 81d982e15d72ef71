// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiBaseUrl } from '../deployment';
import {
  ApiError,
  apiRequest,
  BackendUnreachableError,
  checkSession,
  fetchVoiceToken,
  isUnauthorized,
  logout,
  getStoredToken,
  pollDeviceCode,
  requestDeviceCode,
  setStoredToken,
} from './api';

type Reply = { status?: number; statusText?: string; body?: string } | Error;
let replies: Reply[];
let fetchMock: ReturnType<typeof vi.fn>;

function call(i = 0): { url: string; init: RequestInit; headers: Headers } {
  const [url, init] = fetchMock.mock.calls[i] as [string, RequestInit];
  return { url, init, headers: new Headers(init.headers) };
}

beforeEach(() => {
  localStorage.clear();
  replies = [];
  fetchMock = vi.fn(async () => {
    const reply = replies.shift() ?? { body: '{}' };
    if (reply instanceof Error) throw reply;
    const status = reply.status ?? 200;
    return new Response(status === 204 ? null : (reply.body ?? ''), {
      status,
      statusText: reply.statusText ?? '',
    });
  });
  vi.stubGlobal('fetch', fetchMock);
});
afterEach(() => vi.unstubAllGlobals());

describe('stored token', () => {
  it('stores a non-empty token and removes it for nothing or an empty token', () => {
    expect(getStoredToken()).toBeNull();
    setStoredToken('tok');
    expect(localStorage.getItem('brakmoor_client_token')).toBe('tok');
    expect(getStoredToken()).toBe('tok');
    setStoredToken('');
    expect(localStorage.getItem('brakmoor_client_token')).toBeNull();
    setStoredToken('tok');
    setStoredToken(null);
    expect(getStoredToken()).toBeNull();
    setStoredToken('tok');
    setStoredToken();
    expect(getStoredToken()).toBeNull();
  });
});

describe('apiRequest', () => {
  it('sends GET with Content-Type and no bearer header without a token', async () => {
    replies.push({ body: '{"a":1}' });
    expect(await apiRequest('/x')).toEqual({ a: 1 });
    const { url, init, headers } = call();
    expect(url).toBe(apiBaseUrl + '/x');
    expect(init.method).toBe('GET');
    expect(headers.get('content-type')).toBe('application/json');
    expect(headers.has('authorization')).toBe(false);
  });

  it("keeps the caller's headers, sets the bearer header when a token is stored", async () => {
    setStoredToken('abc');
    await apiRequest('/y', {
      method: 'POST',
      headers: { 'X-Extra': '1', 'Content-Type': 'text/plain' },
    });
    const { init, headers } = call();
    expect(init.method).toBe('POST');
    expect(headers.get('x-extra')).toBe('1');
    expect(headers.get('content-type')).toBe('application/json');
    expect(headers.get('authorization')).toBe('Bearer abc');
  });

  it('gives an empty record for an empty, non-JSON or non-object 2xx body', async () => {
    replies.push({ body: '' }, { body: '<html>' }, { body: 'null' }, { status: 204 });
    expect(await apiRequest('/a')).toEqual({});
    expect(await apiRequest('/b')).toEqual({});
    expect(await apiRequest('/c')).toEqual({});
    expect(await apiRequest('/d')).toEqual({});
  });

  it("fails with the body's error, else the status text (even when empty)", async () => {
    replies.push(
      { status: 403, statusText: 'Forbidden', body: '{"error":"code expired"}' },
      { status: 500, statusText: 'Internal Server Error', body: 'oops' },
      { status: 502, statusText: '', body: '{}' },
    );
    const first = await apiRequest('/a').catch((e: unknown) => e);
    expect(first).toBeInstanceOf(ApiError);
    expect((first as ApiError).message).toBe('code expired');
    expect((first as ApiError).status).toBe(403);
    await expect(apiRequest('/b')).rejects.toThrow('Internal Server Error');
    const third = (await apiRequest('/c').catch((e: unknown) => e)) as Error;
    expect(third.message).toBe('');
  });

  it("passes a network failure on as no answer, with the webview's message", async () => {
    const cause = new TypeError('Failed to fetch');
    replies.push(cause);
    const failure = (await apiRequest('/a').catch((e: unknown) => e)) as Error;
    expect(failure).toBeInstanceOf(BackendUnreachableError);
    expect(failure.message).toBe('Failed to fetch');
    expect(failure.cause).toBe(cause);
  });
});

describe('endpoints', () => {
  it('requestDeviceCode: POST /auth/device/code without a body, bearer when a token is stored', async () => {
    setStoredToken('old');
    replies.push({
      body: '{"device_code":"d","user_code":"U","verification_uri_complete":"v","interval":5}',
    });
    expect(await requestDeviceCode()).toMatchObject({ device_code: 'd', interval: 5 });
    const { url, init, headers } = call();
    expect(url).toBe(apiBaseUrl + '/auth/device/code');
    expect(init.method).toBe('POST');
    expect(init.body).toBeUndefined();
    expect(headers.get('authorization')).toBe('Bearer old');
    expect(headers.get('content-type')).toBe('application/json');
  });

  it('pollDeviceCode: POST /auth/device/poll with {device_code}', async () => {
    replies.push({ body: '{"status":"pending"}' });
    expect(await pollDeviceCode('dc-1')).toEqual({ status: 'pending' });
    const { url, init } = call();
    expect(url).toBe(apiBaseUrl + '/auth/device/poll');
    expect(init.method).toBe('POST');
    expect(init.body).toBe('{"device_code":"dc-1"}');
  });

  it('fetchVoiceToken: POST /voice/token, authorised', async () => {
    setStoredToken('t');
    replies.push({ body: '{"url":"ws://lk","token":"jwt","room":"r"}' });
    expect(await fetchVoiceToken()).toEqual({ url: 'ws://lk', token: 'jwt', room: 'r' });
    expect(call().url).toBe(apiBaseUrl + '/voice/token');
    expect(call().init.method).toBe('POST');
    expect(call().headers.get('authorization')).toBe('Bearer t');
  });
});

describe('checkSession', () => {
  it('sends no request and yields nobody without a token', async () => {
    expect(await checkSession()).toEqual({ kind: 'none' });
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('returns the user for a valid token', async () => {
    setStoredToken('good');
    replies.push({ body: '{"steam_id":"7656","persona_name":"Rex"}' });
    expect(await checkSession()).toEqual({
      kind: 'user',
      user: { steam_id: '7656', persona_name: 'Rex' },
    });
    expect(call().url).toBe(apiBaseUrl + '/auth/me');
    expect(call().headers.get('authorization')).toBe('Bearer good');
    expect(getStoredToken()).toBe('good');
  });

  it('removes the token only when the backend refuses it (401)', async () => {
    setStoredToken('stale');
    replies.push({ status: 401, statusText: 'Unauthorized', body: '{"error":"expired"}' });
    expect(await checkSession()).toEqual({ kind: 'expired' });
    expect(getStoredToken()).toBeNull();
  });

  it.each<[string, Reply, string]>([
    ['a network failure', new TypeError('Failed to fetch'), 'Failed to fetch'],
    ['a server error', { status: 502, statusText: 'Bad Gateway' }, 'Bad Gateway'],
    ['a refusal of another kind', { status: 403, body: '{"error":"nope"}' }, 'nope'],
  ])('keeps the token and reports offline on %s', async (_name, reply, message) => {
    setStoredToken('kept');
    replies.push(reply);
    expect(await checkSession()).toEqual({ kind: 'offline', message });
    expect(getStoredToken()).toBe('kept');
  });

  it('never rejects, even when storage refuses the removal', async () => {
    setStoredToken('stale');
    replies.push({ status: 401 });
    const spy = vi.spyOn(Storage.prototype, 'removeItem').mockImplementation(() => {
      throw new Error('denied');
    });
    await expect(checkSession()).resolves.toEqual({ kind: 'expired' });
    spy.mockRestore();
  });
});

describe('logout and refused tokens', () => {
  it('posts /auth/logout with the bearer token', async () => {
    setStoredToken('bye');
    replies.push({ status: 204 });
    await logout();
    expect(call().url).toBe(apiBaseUrl + '/auth/logout');
    expect(call().init.method).toBe('POST');
    expect(call().headers.get('authorization')).toBe('Bearer bye');
    expect(call().init.signal).toBeInstanceOf(AbortSignal);
  });

  it('tells a 401 from every other failure', () => {
    expect(isUnauthorized(new ApiError('expired', 401))).toBe(true);
    expect(isUnauthorized(new ApiError('nope', 403))).toBe(false);
    expect(isUnauthorized(new TypeError('Failed to fetch'))).toBe(false);
  });
});
