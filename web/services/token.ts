/** The client token, kept exactly as the backend returned it. */

export const TOKEN_STORAGE_KEY = 'brakmoor_client_token';

/** The stored client token, or null when none is stored (or storage cannot be read). */
export function getStoredToken(): string | null {
  try {
    const token = globalThis.localStorage.getItem(TOKEN_STORAGE_KEY);
    return token ? token : null;
  } catch {
    return null;
  }
}

/** Stores a non-empty token; nothing (or an empty token) removes the key. */
export function setStoredToken(token?: string | null): void {
  if (token) globalThis.localStorage.setItem(TOKEN_STORAGE_KEY, token);
  else globalThis.localStorage.removeItem(TOKEN_STORAGE_KEY);
}
