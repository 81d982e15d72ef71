import { useCallback, useEffect, useRef, useState } from 'react';
import type { BackendUser } from './api';
import { createLoginFlow, type LoginFlow, type LoginState } from './login';

/**
 * React wrapper of the login flow: the shell's `LoginState`, and `startLogin` for "Anmelden".
 * `onUser` receives the approved account; the poll timer stops when the component goes away.
 */
export function useLogin(onUser: (user: BackendUser | undefined) => void): {
  state: LoginState;
  startLogin: () => void;
  /** Shows a message on the login card (a session that ended), ending any attempt. */
  showError: (message: string) => void;
} {
  const [state, setState] = useState<LoginState>({ kind: 'idle' });
  const onUserRef = useRef(onUser);
  const flowRef = useRef<LoginFlow | null>(null);
  useEffect(() => {
    onUserRef.current = onUser;
  }, [onUser]);
  useEffect(() => {
    const flow = createLoginFlow({
      onState: setState,
      onUser: (user) => onUserRef.current(user),
    });
    flowRef.current = flow;
    return () => {
      flow.stop();
      flowRef.current = null;
    };
  }, []);
  const startLogin = useCallback(() => {
    void flowRef.current?.startLogin();
  }, []);
  const showError = useCallback((message: string) => {
    flowRef.current?.stop();
    setState({ kind: 'error', message });
  }, []);
  return { state, startLogin, showError };
}
