import { useCallback } from 'react';
import { forgetToken, SESSION_EXPIRED, type BackendUser } from '../../services/api';
import type { ShellDeps } from './deps';
import type { VoiceConnection } from './voiceConnection';

/** "Abmelden" and a refused token: both end voice and bring back the login card. */
export function useSignOut(
  deps: ShellDeps,
  connection: VoiceConnection,
  setUser: (user: BackendUser | null) => void,
  showLoginError: (message: string) => void,
) {
  const signOut = useCallback(() => {
    forgetToken();
    setUser(null);
    connection.clearMessages();
  }, [connection, setUser]);

  /** "Abmelden": voice down, the token revoked on the backend (whatever it answers), forgotten. */
  const logout = useCallback(async () => {
    if (!(await connection.disconnect())) return;
    await deps.logout().catch(() => undefined);
    signOut();
  }, [deps, connection, signOut]);

  /** The backend refused the token: voice down whatever happens, login card with the reason. */
  const expire = useCallback(async () => {
    const disconnecting = connection.disconnect();
    signOut();
    showLoginError(SESSION_EXPIRED);
    if (!(await disconnecting)) await connection.drop();
  }, [connection, signOut, showLoginError]);

  return { logout, expire };
}
