/**
 * The device-code login as a framework-free state machine. The shell (or `useLogin`)
 * gives it two callbacks; the flow reports only through them and the stored token. A failure
 * shows the German text of its kind (`failureText`), never the backend's own words.
 *
 * Mended fault: polls are not serialised (a tick does not wait for the previous answer), so every
 * asynchronous answer is checked against the attempt that sent it. An answer that arrives after
 * its attempt has ended — approved, failed, replaced by a new "Anmelden", or stopped — changes
 * nothing: never an "error" after a success, never a second user.
 */
import {
  type BackendUser,
  type DeviceCodeResponse,
  type DevicePollResponse,
  isText,
  pollDeviceCode,
  requestDeviceCode,
  setStoredToken,
} from './api';
import { ClientError, errorText } from './errors';
import { failureText } from './failures';
import { openExternalUrl } from './opener';

export type LoginState =
  | { kind: 'idle' }
  | { kind: 'waiting'; userCode: string; verifyUrl: string }
  | { kind: 'error'; message: string };

export interface LoginCallbacks {
  /** The shell's `LoginState` setter. */
  onState(state: LoginState): void;
  /** Makes the approved account the shell's current user (called after the token is stored). */
  onUser(user: BackendUser | undefined): void;
}

/** The calls the flow makes; replaceable for tests. */
export interface LoginDeps {
  requestDeviceCode(): Promise<DeviceCodeResponse>;
  pollDeviceCode(deviceCode: string): Promise<DevicePollResponse>;
  openExternalUrl(url: string): Promise<void>;
  setStoredToken(token?: string | null): void;
}

export interface LoginFlow {
  /** "Anmelden": ends any earlier attempt and starts a new one. */
  startLogin(): Promise<void>;
  /** Ends the current attempt (the shell goes away); its late answers change nothing. */
  stop(): void;
}

/** Shortest polling period (s). */
export const MIN_POLL_INTERVAL_S = 2;

/** max(2, interval) seconds; an absent, non-numeric or non-finite interval counts as 2. */
export function pollPeriodMs(interval: unknown): number {
  const seconds =
    typeof interval === 'number' && Number.isFinite(interval)
      ? Math.max(MIN_POLL_INTERVAL_S, interval)
      : MIN_POLL_INTERVAL_S;
  return seconds * 1000;
}

const defaultDeps: LoginDeps = {
  requestDeviceCode,
  pollDeviceCode,
  openExternalUrl,
  setStoredToken,
};

/** The login was approved: the token is kept and the user is signed in. */
function signIn(answer: DevicePollResponse, deps: LoginDeps, callbacks: LoginCallbacks): void {
  // An approval without a token would sign in a user whom every later call refuses.
  if (!isText(answer.token)) {
    callbacks.onState({ kind: 'error', message: errorText('BAD_RESPONSE') });
    return;
  }
  try {
    deps.setStoredToken(answer.token);
  } catch {
    // Storage refused the token: without it nothing else would work, so report the failure.
    callbacks.onState({ kind: 'error', message: errorText('TOKEN_NOT_STORED') });
    return;
  }
  callbacks.onUser(answer.user);
  callbacks.onState({ kind: 'idle' });
}

/** A device-code answer the flow can work with: a code to show and one to poll with. */
function usableCode(answer: DeviceCodeResponse): DeviceCodeResponse {
  if (!isText(answer?.user_code) || !isText(answer.device_code)) {
    throw new ClientError('BAD_RESPONSE');
  }
  return answer;
}

export function createLoginFlow(
  callbacks: LoginCallbacks,
  deps: LoginDeps = defaultDeps,
): LoginFlow {
  /** The attempt whose answers may still change state; null when none is running. */
  let current: object | null = null;
  let timer: ReturnType<typeof setInterval> | undefined;

  function end(): void {
    current = null;
    if (timer !== undefined) {
      clearInterval(timer);
      timer = undefined;
    }
  }

  async function poll(attempt: object, deviceCode: string): Promise<void> {
    let answer: DevicePollResponse;
    try {
      answer = await deps.pollDeviceCode(deviceCode);
    } catch (error) {
      if (current !== attempt) return;
      end();
      callbacks.onState({ kind: 'error', message: failureText(error, 'poll') });
      return;
    }
    if (current !== attempt || answer?.status !== 'approved') return;
    end();
    signIn(answer, deps, callbacks);
  }

  async function startLogin(): Promise<void> {
    end();
    const attempt = {};
    current = attempt;
    callbacks.onState({ kind: 'idle' });
    let code: DeviceCodeResponse;
    try {
      code = usableCode(await deps.requestDeviceCode());
    } catch (error) {
      if (current !== attempt) return;
      end();
      callbacks.onState({ kind: 'error', message: failureText(error, 'login') });
      return;
    }
    if (current !== attempt) return;
    callbacks.onState({
      kind: 'waiting',
      userCode: code.user_code,
      verifyUrl: code.verification_uri_complete,
    });
    // Not awaited; a browser that cannot be opened is ignored (the code box has its own button).
    void Promise.resolve()
      .then(() => deps.openExternalUrl(code.verification_uri_complete))
      .catch(() => undefined);
    timer = setInterval(() => void poll(attempt, code.device_code), pollPeriodMs(code.interval));
  }

  return { startLogin, stop: end };
}
