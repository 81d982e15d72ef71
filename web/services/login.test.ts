// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { BackendUser, DeviceCodeResponse, DevicePollResponse } from './api';
import { getStoredToken, setStoredToken } from './api';
import { type LoginDeps, type LoginState, createLoginFlow, pollPeriodMs } from './login';
import { type Deferred, deferred } from './test-support/deferred';

const LOGIN_NOTICE = 'Anmeldung fehlgeschlagen – bitte erneut versuchen.';
const BAD_RESPONSE = 'Unerwartete Antwort vom Server – bitte später erneut versuchen.';

const CODE: DeviceCodeResponse = {
  device_code: 'dev-1',
  user_code: 'AB-12',
  verification_uri_complete: 'https://brakmoor.example/link?code=AB-12',
  interval: 5,
};
const USER: BackendUser = { steam_id: '76561198000000001', persona_name: 'Rex' };

/** A fake backend whose every answer the test hands out by hand. */
function harness() {
  const codeRequests: Deferred<DeviceCodeResponse>[] = [];
  const polls: { deviceCode: string; answer: Deferred<DevicePollResponse> }[] = [];
  const events: string[] = [];
  const states: LoginState[] = [];
  const users: (BackendUser | undefined)[] = [];
  const deps: LoginDeps = {
    requestDeviceCode: () => {
      const d = deferred<DeviceCodeResponse>();
      codeRequests.push(d);
      return d.promise;
    },
    pollDeviceCode: (deviceCode) => {
      const answer = deferred<DevicePollResponse>();
      polls.push({ deviceCode, answer });
      return answer.promise;
    },
    openExternalUrl: vi.fn(async (url: string) => void events.push(`open ${url}`)),
    setStoredToken: (token) => {
      events.push(`token ${token}`);
      setStoredToken(token);
    },
  };
  const flow = createLoginFlow(
    {
      onState: (s) => {
        states.push(s);
        events.push(`state ${s.kind}`);
      },
      onUser: (u) => {
        users.push(u);
        events.push(`user ${u?.steam_id}`);
      },
    },
    deps,
  );
  const last = () => states[states.length - 1];
  return { flow, deps, codeRequests, polls, states, users, events, last };
}

/** Lets pending promise callbacks run (fake timers leave microtasks alone). */
const settle = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('poll period', () => {
  it('is max(2, interval) seconds; absent or non-numeric counts as 2', () => {
    expect(pollPeriodMs(1)).toBe(2000);
    expect(pollPeriodMs(5)).toBe(5000);
    expect(pollPeriodMs(2.5)).toBe(2500);
    expect(pollPeriodMs(undefined)).toBe(2000);
    expect(pollPeriodMs('10')).toBe(2000);
    expect(pollPeriodMs(NaN)).toBe(2000);
    expect(pollPeriodMs(Infinity)).toBe(2000);
  });
});

describe('startLogin', () => {
  it('goes idle → waiting, opens the browser, first poll one period after the start', async () => {
    const h = harness();
    void h.flow.startLogin();
    expect(h.last()).toEqual({ kind: 'idle' });
    h.codeRequests[0]!.resolve(CODE);
    await settle();
    expect(h.last()).toEqual({
      kind: 'waiting',
      userCode: 'AB-12',
      verifyUrl: 'https://brakmoor.example/link?code=AB-12',
    });
    expect(h.deps.openExternalUrl).toHaveBeenCalledWith(CODE.verification_uri_complete);
    await vi.advanceTimersByTimeAsync(4999);
    expect(h.polls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.polls).toHaveLength(1);
    expect(h.polls[0]!.deviceCode).toBe('dev-1');
  });

  it.each([
    [1, 2000],
    [5, 5000],
    [undefined, 2000],
  ])(
    'interval %s polls every %s ms, without waiting for earlier answers',
    async (interval, period) => {
      const h = harness();
      void h.flow.startLogin();
      h.codeRequests[0]!.resolve({ ...CODE, interval });
      await settle();
      await vi.advanceTimersByTimeAsync(period * 3);
      expect(h.polls).toHaveLength(3);
    },
  );

  it('keeps polling silently on any other status', async () => {
    const h = harness();
    void h.flow.startLogin();
    h.codeRequests[0]!.resolve(CODE);
    await settle();
    for (let i = 0; i < 4; i++) {
      await vi.advanceTimersByTimeAsync(5000);
      h.polls[i]!.answer.resolve({ status: i % 2 ? 'pending' : 'authorization_pending' });
      await settle();
    }
    expect(h.polls).toHaveLength(4);
    expect(h.last()!.kind).toBe('waiting');
  });

  it('on approval stops the timer, stores the token before setting the user, then idle', async () => {
    const h = harness();
    void h.flow.startLogin();
    h.codeRequests[0]!.resolve(CODE);
    await settle();
    await vi.advanceTimersByTimeAsync(5000);
    h.polls[0]!.answer.resolve({ status: 'approved', token: 'client-tok', user: USER });
    await settle();
    expect(h.events.slice(-3)).toEqual([`token client-tok`, `user ${USER.steam_id}`, 'state idle']);
    expect(getStoredToken()).toBe('client-tok');
    expect(h.users).toEqual([USER]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(h.polls).toHaveLength(1);
  });

  it.each<[string, unknown, string]>([
    ['a German text, not its own words', new Error('backend down'), LOGIN_NOTICE],
    ['"login failed" without a message', new Error(''), 'login failed'],
    ['"login failed" for a non-error', 42, 'login failed'],
  ])('a failed code request shows %s', async (_name, failure, message) => {
    const h = harness();
    void h.flow.startLogin();
    h.codeRequests[0]!.reject(failure);
    await settle();
    expect(h.last()).toEqual({ kind: 'error', message });
    expect(h.deps.openExternalUrl).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(h.polls).toHaveLength(0);
  });

  it.each<[string, unknown, string]>([
    ['a German text, not its own words', new Error('code expired'), LOGIN_NOTICE],
    ['"poll failed" without a message', new Error(''), 'poll failed'],
    ['"poll failed" for a non-error', undefined, 'poll failed'],
  ])('a failed poll stops polling and shows %s', async (_name, failure, message) => {
    const h = harness();
    void h.flow.startLogin();
    h.codeRequests[0]!.resolve(CODE);
    await settle();
    await vi.advanceTimersByTimeAsync(5000);
    h.polls[0]!.answer.reject(failure);
    await settle();
    expect(h.last()).toEqual({ kind: 'error', message });
    await vi.advanceTimersByTimeAsync(60_000);
    expect(h.polls).toHaveLength(1);
  });

  it('ignores a browser that cannot be opened', async () => {
    const h = harness();
    h.deps.openExternalUrl = vi.fn(async () => {
      throw new Error('no browser');
    });
    void h.flow.startLogin();
    h.codeRequests[0]!.resolve(CODE);
    await settle();
    expect(h.last()!.kind).toBe('waiting');
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.polls).toHaveLength(1);
  });

  it('reports a token that storage refuses instead of setting the user', async () => {
    const h = harness();
    h.deps.setStoredToken = () => {
      throw new Error('QuotaExceededError');
    };
    void h.flow.startLogin();
    h.codeRequests[0]!.resolve(CODE);
    await settle();
    await vi.advanceTimersByTimeAsync(5000);
    h.polls[0]!.answer.resolve({ status: 'approved', token: 't', user: USER });
    await settle();
    expect(h.last()).toEqual({
      kind: 'error',
      message: 'Die Anmeldung ließ sich auf diesem Gerät nicht speichern.',
    });
    expect(h.users).toEqual([]);
  });

  it.each<[string, DevicePollResponse]>([
    ['without a token', { status: 'approved', user: USER }],
    ['with an empty token', { status: 'approved', token: '', user: USER }],
  ])('refuses an approval %s instead of signing in', async (_name, answer) => {
    const h = harness();
    void h.flow.startLogin();
    h.codeRequests[0]!.resolve(CODE);
    await settle();
    await vi.advanceTimersByTimeAsync(5000);
    h.polls[0]!.answer.resolve(answer);
    await settle();
    expect(h.last()).toEqual({ kind: 'error', message: BAD_RESPONSE });
    expect(h.users).toEqual([]);
    expect(getStoredToken()).toBeNull();
  });
});

describe('mended fault: answers after their attempt has ended change nothing', () => {
  /** Starts a login and sends `n` polls whose answers are still open. */
  async function pollsInFlight(n: number) {
    const h = harness();
    void h.flow.startLogin();
    h.codeRequests[0]!.resolve(CODE);
    await settle();
    await vi.advanceTimersByTimeAsync(5000 * n);
    expect(h.polls).toHaveLength(n);
    return h;
  }

  it('a failing older poll after an approval: no error after a success', async () => {
    const h = await pollsInFlight(2);
    h.polls[1]!.answer.resolve({ status: 'approved', token: 'tok', user: USER });
    await settle();
    h.polls[0]!.answer.reject(new Error('502 Bad Gateway'));
    await settle();
    expect(h.last()).toEqual({ kind: 'idle' });
    expect(h.states.some((s) => s.kind === 'error')).toBe(false);
    expect(getStoredToken()).toBe('tok');
  });

  it('a second approval is not applied twice', async () => {
    const h = await pollsInFlight(2);
    h.polls[0]!.answer.resolve({ status: 'approved', token: 'tok-1', user: USER });
    await settle();
    h.polls[1]!.answer.resolve({ status: 'approved', token: 'tok-2', user: { steam_id: 'other' } });
    await settle();
    expect(h.users).toEqual([USER]);
    expect(getStoredToken()).toBe('tok-1');
  });

  it('an approval after a failed poll does not sign in', async () => {
    const h = await pollsInFlight(2);
    h.polls[1]!.answer.reject(new Error('code expired'));
    await settle();
    h.polls[0]!.answer.resolve({ status: 'approved', token: 'tok', user: USER });
    await settle();
    expect(h.last()).toEqual({ kind: 'error', message: LOGIN_NOTICE });
    expect(h.users).toEqual([]);
    expect(getStoredToken()).toBeNull();
  });

  it('answers to an attempt replaced by a new "Anmelden" change nothing', async () => {
    const h = await pollsInFlight(1);
    void h.flow.startLogin();
    h.codeRequests[1]!.resolve({ ...CODE, device_code: 'dev-2', user_code: 'CD-34' });
    await settle();
    h.polls[0]!.answer.reject(new Error('old code expired'));
    await settle();
    h.polls[0]!.answer.resolve({ status: 'approved', token: 'x', user: USER });
    await settle();
    expect(h.last()).toMatchObject({ kind: 'waiting', userCode: 'CD-34' });
    // only the new attempt polls, with its own code
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.polls.map((p) => p.deviceCode)).toEqual(['dev-1', 'dev-2']);
  });

  it('an old approval arriving after a new "Anmelden" does not sign in', async () => {
    const h = await pollsInFlight(1);
    void h.flow.startLogin();
    h.polls[0]!.answer.resolve({ status: 'approved', token: 'old', user: USER });
    await settle();
    expect(h.users).toEqual([]);
    expect(getStoredToken()).toBeNull();
    expect(h.last()).toEqual({ kind: 'idle' });
  });

  it('a device code that arrives after a new "Anmelden" is dropped', async () => {
    const h = harness();
    void h.flow.startLogin();
    void h.flow.startLogin();
    h.codeRequests[1]!.resolve({ ...CODE, device_code: 'dev-2', user_code: 'NEW' });
    await settle();
    h.codeRequests[0]!.resolve(CODE);
    await settle();
    expect(h.last()).toMatchObject({ kind: 'waiting', userCode: 'NEW' });
    expect(h.deps.openExternalUrl).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.polls.map((p) => p.deviceCode)).toEqual(['dev-2']);
  });

  it('a failed code request of a replaced attempt shows no error', async () => {
    const h = harness();
    void h.flow.startLogin();
    void h.flow.startLogin();
    h.codeRequests[0]!.reject(new Error('old failure'));
    await settle();
    expect(h.last()).toEqual({ kind: 'idle' });
    h.codeRequests[1]!.resolve(CODE);
    await settle();
    expect(h.last()!.kind).toBe('waiting');
  });

  it('after stop (the shell goes away) no poll is sent and late answers change nothing', async () => {
    const h = await pollsInFlight(1);
    const before = h.states.length;
    h.flow.stop();
    h.polls[0]!.answer.resolve({ status: 'approved', token: 'tok', user: USER });
    await settle();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(h.states.length).toBe(before);
    expect(h.users).toEqual([]);
    expect(h.polls).toHaveLength(1);
  });
});

describe('wired to the real backend client', () => {
  it('requests a code, polls with the device code and stores the approved token', async () => {
    const bodies: string[] = [];
    const answers = [
      '{"device_code":"dc","user_code":"UC","verification_uri_complete":"https://site/link?c=UC","interval":1}',
      '{"status":"pending"}',
      '{"status":"approved","token":"client","user":{"steam_id":"1","persona_name":"A"}}',
    ];
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string, init: RequestInit) => {
        bodies.push(`${init.method} ${url.replace(/^https?:\/\/[^/]+/, '')} ${init.body ?? ''}`);
        return new Response(answers.shift() ?? '{}', { status: 200 });
      }),
    );
    vi.spyOn(window, 'open').mockReturnValue(null);
    const states: LoginState[] = [];
    const users: (BackendUser | undefined)[] = [];
    const flow = createLoginFlow({ onState: (s) => states.push(s), onUser: (u) => users.push(u) });
    await flow.startLogin();
    expect(window.open).toHaveBeenCalledWith(
      'https://site/link?c=UC',
      '_blank',
      'noopener,noreferrer',
    );
    await vi.advanceTimersByTimeAsync(4000);
    expect(bodies).toEqual([
      'POST /auth/device/code ',
      'POST /auth/device/poll {"device_code":"dc"}',
      'POST /auth/device/poll {"device_code":"dc"}',
    ]);
    expect(users).toEqual([{ steam_id: '1', persona_name: 'A' }]);
    expect(getStoredToken()).toBe('client');
    expect(states.map((s) => s.kind)).toEqual(['idle', 'waiting', 'idle']);
  });
});
