import { useEffect, useRef, useState } from 'react';
import type { BackendUser } from '../../services/api';
import type { WorldFrame } from '../../services/world';
import type { ShellDeps } from './deps';

/** How long the stream may bring no frame before positions count as unknown. */
export const WORLD_STALE_MS = 5000;
const STALE_CHECK_MS = 1000;

export interface WorldFeedHandlers {
  onFrame: (frame: WorldFrame) => void;
  onError: (error: Error) => void;
  /** The backend refused the token on the stream. */
  onUnauthorized: () => void;
  /** No frame came for `WORLD_STALE_MS`: nobody's position is known any more. */
  onStale: () => void;
}

/**
 * The world stream while a user is signed in. When no frame has come for `WORLD_STALE_MS` the
 * positions are old news: the voice session is told nobody is known (remote voices go silent
 * rather than keep stale gains) and `stale` turns true until the next frame. Checked once a
 * second on a plain timer, which also runs in a hidden page.
 */
export function useWorldFeed(
  deps: ShellDeps,
  user: BackendUser | null,
  handlers: WorldFeedHandlers,
) {
  const [stale, setStale] = useState(false);
  const handlersRef = useRef(handlers);
  useEffect(() => {
    handlersRef.current = handlers;
  }, [handlers]);

  useEffect(() => {
    if (!user) return;
    let lastFrame = Date.now();
    let isStale = false;
    const stop = deps.openWorldStream({
      onFrame: (frame) => {
        lastFrame = Date.now();
        if (isStale) {
          isStale = false;
          setStale(false);
        }
        handlersRef.current.onFrame(frame);
      },
      onError: (error) => handlersRef.current.onError(error),
      onUnauthorized: () => handlersRef.current.onUnauthorized(),
    });
    const timer = setInterval(() => {
      if (isStale || Date.now() - lastFrame < WORLD_STALE_MS) return;
      isStale = true;
      setStale(true);
      handlersRef.current.onStale();
    }, STALE_CHECK_MS);
    return () => {
      stop();
      clearInterval(timer);
      setStale(false);
    };
  }, [deps, user]);

  return { stale };
}
