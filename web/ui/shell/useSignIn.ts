import { useEffect, useRef, useState } from 'react';
import type { BackendUser, SessionCheck } from '../../services/api';
import { retryWithBackoff, type Retrier } from '../../services/backoff';
import type { ShellDeps } from './deps';

/**
 * The who-am-I check at start. A backend that cannot be asked is no sign-out: the token stays,
 * the screen says offline and the check is repeated after 1, 2, 4, then every 8 s until the
 * backend answers. Only a refused token (401) ends the session, through `onExpired`.
 */
export function useSignIn(
  deps: ShellDeps,
  setUser: (user: BackendUser | null) => void,
  onExpired: () => void,
) {
  const [offline, setOffline] = useState(false);
  const expiredRef = useRef(onExpired);
  useEffect(() => {
    expiredRef.current = onExpired;
  }, [onExpired]);

  useEffect(() => {
    let gone = false;
    let retrier: Retrier | null = null;
    /** True when the check is settled, one way or the other. */
    const apply = (check: SessionCheck): boolean => {
      if (gone) return true;
      setOffline(check.kind === 'offline');
      if (check.kind === 'offline') return false;
      if (check.kind === 'user') setUser(check.user);
      if (check.kind === 'expired') expiredRef.current();
      return true;
    };
    void deps.checkSession().then((check) => {
      if (apply(check)) return;
      retrier = retryWithBackoff(async (wanted) => {
        const next = await deps.checkSession();
        return !wanted() || apply(next);
      });
    });
    return () => {
      gone = true;
      retrier?.cancel();
    };
  }, [deps, setUser]);

  return { offline };
}
