import type { MicProcessing } from '../../services/micProcessing';
import { vi } from 'vitest';
import type { BackendUser, SessionCheck } from '../../services/api';
import type { WorldFrame, WorldPosition } from '../../services/world';
import { VoiceState } from '../../voice/voiceState';
import type { ShellDeps } from '../shell/deps';
import type { AudioDeviceLists } from '../../services/devices';
import type {
  NearbyPlayer,
  TestSpeakerApi,
  VoiceLinkEvent,
  VoiceSessionApi,
} from '../voice/sessionApi';

/**
 * A voice session that connects at once and records what the shell asks of it. Setting
 * `nearby`, `talking`, `level` or `stalled` pushes the change to the shell, as the real
 * session's state does.
 */
export class FakeSession implements VoiceSessionApi {
  connected = false;
  volumes: Record<string, number> = {};
  readonly state = new VoiceState();
  get nearby(): readonly NearbyPlayer[] {
    return this.state.getSnapshot().nearby;
  }
  set nearby(nearby: readonly NearbyPlayer[]) {
    this.state.set({ nearby });
  }
  get talking(): boolean {
    return this.state.getSnapshot().talking;
  }
  set talking(talking: boolean) {
    this.state.set({ talking });
  }
  get level(): number {
    return this.state.getSnapshot().localLevel;
  }
  set level(localLevel: number) {
    this.state.set({ localLevel });
  }
  get stalled(): boolean {
    return this.state.getSnapshot().levelStalled;
  }
  set stalled(levelStalled: boolean) {
    this.state.set({ levelStalled });
  }
  connect = vi.fn(async (_url: string, _token: string, steamId: string) => {
    this.connected = true;
    this.onStatus(`Connected as ${steamId}`);
  });
  disconnect = vi.fn(async () => {
    this.connected = false;
  });
  updateWorld = vi.fn();
  setPttHeld = vi.fn(async (_held: boolean) => {});
  readonly whisper = {
    setWhisperKey: vi.fn(async (_held: boolean) => {}),
    setWhisperOn: vi.fn(async (_on: boolean) => {}),
    setWhisperRange: vi.fn((_m: number) => {}),
  };
  setSpatial3d = vi.fn();
  setTalkMode = vi.fn();
  setVadThreshold = vi.fn();
  setMasterVolume = vi.fn();
  setMicrophone = vi.fn(async (_id: string) => {});
  setMicProcessing = vi.fn(async (_processing: MicProcessing) => {});
  setOutputDevice = vi.fn(async (_id: string) => {});
  setPlayerVolume = vi.fn((id: string, value: number) => {
    this.volumes[id] = value;
    this.nearby = this.nearby.map((p) => (p.steamId === id ? { ...p, volume: value } : p));
  });
  subscribedCount = () => this.nearby.length;
  setLevelReadout = vi.fn();
  setLevelWatched = vi.fn();
  link: ((event: VoiceLinkEvent) => void) | null = null;
  watchLink = vi.fn((listener: (event: VoiceLinkEvent) => void) => {
    this.link = listener;
  });
  /** The room tells of a change the session did not start (a drop, the SDK's own reconnect). */
  emit(event: VoiceLinkEvent): void {
    if (event.kind !== 'reconnected') this.connected = false;
    else this.connected = true;
    this.link?.(event);
  }
  constructor(readonly onStatus: (text: string) => void) {}
}

/** A test speaker that reports a fixed placement. */
export class FakeSpeaker implements TestSpeakerApi {
  pinnedPos: WorldPosition | null = null;
  spatial3d = true;
  get active() {
    return this.pinnedPos !== null;
  }
  start = vi.fn(async (position: WorldPosition, options: { spatial3d?: boolean }) => {
    this.pinnedPos = { ...position };
    if (options.spatial3d !== undefined) this.spatial3d = options.spatial3d;
  });
  updateListener = vi.fn();
  stop = vi.fn(async () => {
    this.pinnedPos = null;
  });
  setSpatial3d = vi.fn((on: boolean) => {
    this.spatial3d = on;
  });
  isSpatial3d = () => this.spatial3d;
  distanceM = () => 12;
  currentGain = () => 0.3825;
  directionLabel = () => (this.spatial3d ? 'left' : 'centered');
  azimuthDeg = () => (this.spatial3d ? -90 : null);
  facingReady = () => true;
}

export const testUser: BackendUser = { steam_id: '76561198000000001', persona_name: 'Anna' };

/** Shell dependencies with a signed-in user, a controllable world stream and fake sessions. */
export function fakeShellDeps(user: BackendUser | null = testUser) {
  const sessions: FakeSession[] = [];
  const speaker = new FakeSpeaker();
  const world = {
    onFrame: null as ((f: WorldFrame) => void) | null,
    onError: null as ((e: Error) => void) | null,
    onUnauthorized: null as (() => void) | null,
    stops: 0,
  };
  const devices: AudioDeviceLists = { microphones: [], outputs: [] };
  const deviceWatchers = new Set<() => void>();
  const firstCheck: SessionCheck = user ? { kind: 'user', user } : { kind: 'none' };
  const bindings: { shortcut: string; onDown: () => void; onUp: () => void; unbound: boolean }[] =
    [];
  const deps: ShellDeps = {
    checkSession: vi.fn(async (): Promise<SessionCheck> => firstCheck),
    logout: vi.fn(async () => {}),
    fetchVoiceToken: vi.fn(async () => ({ url: 'ws://lk', token: 'tok', room: 'brakmoor' })),
    openWorldStream: vi.fn((handlers) => {
      world.onFrame = handlers.onFrame;
      world.onError = handlers.onError ?? null;
      world.onUnauthorized = handlers.onUnauthorized ?? null;
      return () => {
        world.stops++;
      };
    }),
    createVoiceSession: vi.fn(async (onStatus: (text: string) => void) => {
      const session = new FakeSession(onStatus);
      sessions.push(session);
      return session;
    }),
    createTestSpeaker: vi.fn(async () => speaker),
    bindPushToTalk: vi.fn(async (shortcut: string, handlers) => {
      const binding = { shortcut, ...handlers, unbound: false };
      bindings.push(binding);
      return () => {
        binding.unbound = true;
      };
    }),
    listAudioDevices: vi.fn(async () => ({
      microphones: [...devices.microphones],
      outputs: [...devices.outputs],
    })),
    watchDeviceChanges: vi.fn((onChange: () => void) => {
      deviceWatchers.add(onChange);
      return () => deviceWatchers.delete(onChange);
    }),
  };
  /** Replaces the device lists and fires a device change. */
  const setDevices = (next: AudioDeviceLists) => {
    devices.microphones = next.microphones;
    devices.outputs = next.outputs;
    for (const watcher of deviceWatchers) watcher();
  };
  return { deps, sessions, speaker, world, bindings, setDevices, deviceWatchers };
}
