/** The object the desktop host injects into every page it shows; absent in a plain browser tab. */
export interface HostTransport {
  post(text: string): void;
  subscribe(listener: (text: string) => void): void;
}

declare global {
  interface Window {
    __BRAKMOOR_HOST__?: HostTransport;
  }
}

/** True exactly when the page runs inside the desktop host (its bridge object is on `window`). */
export function isDesktopHost(): boolean {
  return typeof window !== 'undefined' && window.__BRAKMOOR_HOST__ !== undefined;
}
