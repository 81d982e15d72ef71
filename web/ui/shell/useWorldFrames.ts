import { useCallback, useMemo, useState, type RefObject } from 'react';
import type { BackendUser } from '../../services/api';
import type { ClientSettings } from '../../services/settings';
import type { WorldFrame, WorldPlayer } from '../../services/world';
import { buildSpeakerText, buildWorldText, WORLD_RECONNECTING } from '../debug';
import type { TestSpeakerApi, VoiceSessionApi } from '../voice';
import type { ShellDeps } from './deps';
import { useWorldFeed } from './useWorldFeed';

/** What the frame handler reads of the shell. */
export interface FrameInputs {
  settings(): ClientSettings;
  user: Readonly<RefObject<BackendUser | null>>;
  session(): VoiceSessionApi | null;
  speaker(): TestSpeakerApi | null;
  setSpeakerText(text: string | null): void;
  onUnauthorized(): void;
}

/**
 * World frames while signed in: each goes to the voice session and the test tone and, in debug
 * mode, into the read-out. Keeps the latest players for a session that joins later.
 */
export function useWorldFrames(
  deps: ShellDeps,
  user: BackendUser | null,
  inputs: FrameInputs,
  playersRef: RefObject<readonly WorldPlayer[]>,
) {
  const [worldText, setWorldText] = useState('—');
  const [playersInFrame, setPlayersInFrame] = useState<number | null>(null);

  const onFrame = useCallback(
    (frame: WorldFrame) => {
      const players = frame.players;
      playersRef.current = players;
      const ownId = inputs.user.current?.steam_id;
      const session = inputs.session();
      session?.updateWorld(players);
      const debug = inputs.settings().debug;
      if (debug) {
        setPlayersInFrame(players.length);
        const members = session?.connected ? session.subscribedCount() : null;
        setWorldText(buildWorldText(players, ownId, members));
      }
      const own = players.find((p) => p.steam_id === ownId);
      const speaker = inputs.speaker();
      if (own && speaker?.active) {
        speaker.updateListener(own.position);
        if (debug) inputs.setSpeakerText(buildSpeakerText(speaker));
      }
    },
    [inputs, playersRef],
  );

  const handlers = useMemo(
    () => ({
      onFrame,
      onError: () => {
        if (inputs.settings().debug) setWorldText(WORLD_RECONNECTING);
      },
      onUnauthorized: () => inputs.onUnauthorized(),
      onStale: () => {
        playersRef.current = [];
        inputs.session()?.updateWorld([]);
      },
    }),
    [inputs, onFrame, playersRef],
  );
  const { stale } = useWorldFeed(deps, user, handlers);
  return { worldText, playersInFrame, worldStale: stale };
}
