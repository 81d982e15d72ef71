// @vitest-environment jsdom
import { ConnectionError } from 'livekit-client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError, BackendUnreachableError, fetchVoiceToken } from './api';
import { ClientError, errorText, type ClientErrorCode } from './errors';
import { failureCode, failureText, type FailurePlace } from './failures';
import { createLoginFlow, type LoginState } from './login';

/** One scripted backend answer: status and raw body, or a request that gets no answer. */
type Answer = { status: number; body: string } | 'no answer';

const CODE_BODY =
  '{"device_code":"dc","user_code":"UC","verification_uri_complete":"https://site/link?c=UC","interval":2}';

/** The backend's own words in every error answer below; none of them may reach the player. */
const SERVER_WORDS = 'device code expired: please sign in again';
const errorBody = JSON.stringify({ error: SERVER_WORDS });

function stubBackend(code: Answer, poll: Answer = { status: 200, body: '{"status":"pending"}' }) {
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string) => {
      const answer = url.endsWith('/auth/device/code') ? code : poll;
      if (answer === 'no answer') throw new TypeError('Failed to fetch');
      return new Response(answer.body, { status: answer.status, statusText: 'Server Says' });
    }),
  );
}

/** Runs "Anmelden" against the scripted backend until the first poll has had its answer. */
async function loginEndsWith(code: Answer, poll?: Answer): Promise<LoginState> {
  stubBackend(code, poll);
  const states: LoginState[] = [];
  const flow = createLoginFlow({ onState: (s) => states.push(s), onUser: () => undefined });
  await flow.startLogin();
  await vi.advanceTimersByTimeAsync(2000);
  flow.stop();
  return states.at(-1)!;
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  vi.spyOn(window, 'open').mockReturnValue(null);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('login failures shown on the card', () => {
  it.each<[string, Answer, ClientErrorCode]>([
    ['410 (the code expired)', { status: 410, body: errorBody }, 'LOGIN_CODE_EXPIRED'],
    ['400 (unknown or used code)', { status: 400, body: errorBody }, 'LOGIN_CODE_INVALID'],
    ['401', { status: 401, body: errorBody }, 'LOGIN_DENIED'],
    ['403', { status: 403, body: errorBody }, 'LOGIN_DENIED'],
    ['404', { status: 404, body: errorBody }, 'LOGIN_CODE_INVALID'],
    ['429 (rate limit)', { status: 429, body: errorBody }, 'RATE_LIMITED'],
    ['500', { status: 500, body: errorBody }, 'SERVER_ERROR'],
    ['502 with an HTML page', { status: 502, body: '<html>Bad Gateway</html>' }, 'SERVER_ERROR'],
    ['503 without a body', { status: 503, body: '' }, 'SERVER_ERROR'],
    ['418 (any other status)', { status: 418, body: errorBody }, 'REQUEST_FAILED'],
    ['no answer (network)', 'no answer', 'SERVER_UNREACHABLE'],
  ])('a poll answered with %s', async (_name, poll, code) => {
    const state = await loginEndsWith({ status: 200, body: CODE_BODY }, poll);
    expect(state).toEqual({ kind: 'error', message: errorText(code) });
  });

  it.each<[string, Answer, ClientErrorCode]>([
    ['400', { status: 400, body: errorBody }, 'REQUEST_REJECTED'],
    ['401', { status: 401, body: errorBody }, 'LOGIN_DENIED'],
    ['403', { status: 403, body: errorBody }, 'LOGIN_DENIED'],
    ['404', { status: 404, body: errorBody }, 'NOT_FOUND'],
    ['429 (rate limit)', { status: 429, body: errorBody }, 'RATE_LIMITED'],
    ['500 with garbage', { status: 500, body: '{"error": oops' }, 'SERVER_ERROR'],
    ['no answer (network)', 'no answer', 'SERVER_UNREACHABLE'],
    ['200 with garbage', { status: 200, body: '<html>' }, 'BAD_RESPONSE'],
    ['200 without a code', { status: 200, body: '{"interval":5}' }, 'BAD_RESPONSE'],
  ])('a code request answered with %s', async (_name, answer, code) => {
    const state = await loginEndsWith(answer);
    expect(state).toEqual({ kind: 'error', message: errorText(code) });
  });
});

describe('failureCode', () => {
  it.each<[string, unknown, FailurePlace, ClientErrorCode]>([
    ['our own reason', new ClientError('BAD_RESPONSE'), 'voice', 'BAD_RESPONSE'],
    ['no answer', new BackendUnreachableError(new TypeError('x')), 'voice', 'SERVER_UNREACHABLE'],
    ['a refused voice token (403)', new ApiError('banned', 403), 'voice', 'VOICE_ACCESS_DENIED'],
    ['a refused client token (401)', new ApiError('no', 401), 'voice', 'SESSION_EXPIRED'],
    ['429 at voice', new ApiError('slow down', 429), 'voice', 'RATE_LIMITED'],
    ['403 elsewhere', new ApiError('no', 403), 'talk', 'ACCESS_DENIED'],
    [
      'the voice server refusing the token',
      ConnectionError.notAllowed('token is expired', 401),
      'voice',
      'VOICE_ACCESS_DENIED',
    ],
    [
      'a voice server that is down',
      ConnectionError.serverUnreachable('could not establish signal connection'),
      'voice',
      'VOICE_SERVER_UNREACHABLE',
    ],
    [
      'a voice server that is too slow',
      ConnectionError.timeout('room connection has timed out'),
      'voice',
      'VOICE_SERVER_UNREACHABLE',
    ],
    [
      'a websocket that breaks',
      ConnectionError.websocket('websocket closed', 1006),
      'voice',
      'VOICE_SERVER_UNREACHABLE',
    ],
    [
      'no media path',
      ConnectionError.internal('could not establish pc connection'),
      'voice',
      'VOICE_MEDIA_UNREACHABLE',
    ],
    [
      'a cancelled connect',
      ConnectionError.cancelled('aborted'),
      'voice',
      'VOICE_CONNECT_CANCELLED',
    ],
    ['some other SDK failure', new Error('negotiation timed out'), 'voice', 'VOICE_CONNECT_NOTICE'],
  ])('%s', (_name, failure, place, code) => {
    expect(failureCode(failure, place)).toBe(code);
  });

  it.each<[string, ClientErrorCode, ClientErrorCode, ClientErrorCode]>([
    ['NotAllowedError', 'MIC_DENIED', 'MIC_DENIED', 'OUTPUT_SWITCH_FAILED'],
    ['NotFoundError', 'MIC_NOT_FOUND', 'MIC_NOT_FOUND', 'OUTPUT_SWITCH_FAILED'],
    ['NotReadableError', 'MIC_BUSY', 'MIC_BUSY', 'OUTPUT_SWITCH_FAILED'],
    ['AbortError', 'VOICE_CONNECT_NOTICE', 'MIC_SWITCH_NOTICE', 'OUTPUT_SWITCH_FAILED'],
  ])('the browser device error %s at voice, a microphone and an output', (name, ...codes) => {
    const failure = new DOMException('Could not start audio source', name);
    const places: FailurePlace[] = ['voice', 'mic-switch', 'output-switch'];
    expect(places.map((place) => failureCode(failure, place))).toEqual(codes);
  });

  it.each<[FailurePlace, string, string]>([
    ['login', 'Anmeldung fehlgeschlagen – bitte erneut versuchen.', 'login failed'],
    ['poll', 'Anmeldung fehlgeschlagen – bitte erneut versuchen.', 'poll failed'],
    ['voice', errorText('VOICE_CONNECT_NOTICE'), 'voice connect failed'],
    ['talk', 'Mikrofon ließ sich nicht ein- oder ausschalten.', 'mic error'],
    ['mic-switch', 'Das gewählte Mikrofon ließ sich nicht öffnen.', 'mic switch failed'],
    [
      'output-switch',
      'Ausgabe konnte nicht gewechselt werden',
      'Ausgabe konnte nicht gewechselt werden',
    ],
  ])(
    'at %s: a German text for words of no known kind, the fixed fallback for nothing',
    (place, worded, bare) => {
      expect(failureText(new Error('Something broke in English'), place)).toBe(worded);
      expect(failureText(new Error(''), place)).toBe(bare);
      expect(failureText('a plain string', place)).toBe(bare);
      expect(failureText(undefined, place)).toBe(bare);
      expect(failureText({}, place)).toBe(bare);
    },
  );
});

describe('fetchVoiceToken', () => {
  it.each(['{}', '<html>', '{"url":"ws://lk"}', '{"url":"","token":"t"}'])(
    'refuses the 2xx answer %s as a bad answer',
    async (body) => {
      vi.stubGlobal(
        'fetch',
        vi.fn(async () => new Response(body, { status: 200 })),
      );
      const failure = await fetchVoiceToken().catch((e: unknown) => e);
      expect(failureCode(failure, 'voice')).toBe('BAD_RESPONSE');
    },
  );
});
