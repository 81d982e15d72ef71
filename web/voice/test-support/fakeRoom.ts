import { ConnectionState, RoomEvent } from 'livekit-client';
import { vi } from 'vitest';

type Handler = (...args: unknown[]) => void;

export class FakePublication {
  kind = 'audio';
  source = 'microphone';
  isSubscribed = false;
  readonly setSubscribed = vi.fn((on: boolean) => {
    this.isSubscribed = on;
  });
  constructor(kind = 'audio') {
    this.kind = kind;
  }
}

export class FakeParticipant {
  readonly audioTrackPublications = new Map<string, FakePublication>();
  constructor(
    public identity: string,
    public name = '',
  ) {}
  publish(sid = `TR_${this.identity}`): FakePublication {
    const publication = new FakePublication();
    this.audioTrackPublications.set(sid, publication);
    return publication;
  }
}

/** A remote audio track whose element's `play` settles when the test says so. */
export class FakeRemoteTrack {
  kind = 'audio';
  readonly mediaStreamTrack = { id: 'mst' };
  readonly detached: HTMLMediaElement[] = [];
  resolvePlay: () => void = () => undefined;
  autoPlay = true;
  monitorStopped = false;
  stopMonitor(): void {
    this.monitorStopped = true;
  }
  attach(): HTMLMediaElement {
    const el = document.createElement('audio');
    Object.defineProperty(el, 'srcObject', { value: { id: 'stream' }, writable: true });
    el.play = () =>
      this.autoPlay
        ? Promise.resolve()
        : new Promise<void>((resolve) => {
            this.resolvePlay = resolve;
          });
    return el;
  }
  detach(el: HTMLMediaElement): HTMLMediaElement {
    this.detached.push(el);
    return el;
  }
}

let captures = 0;

export class FakeLocalTrack {
  /** The microphone as captured; like the SDK, `mediaStreamTrack` is the processed one if any. */
  captured = FakeLocalTrack.capture();
  /** Every capture this track had, in order; a stopped one has `readyState` "ended". */
  readonly captures = [this.captured];
  private static capture() {
    const capture = {
      kind: 'audio',
      id: `capture-${++captures}`,
      readyState: 'live',
      stop: () => {
        capture.readyState = 'ended';
      },
    };
    return capture;
  }
  get mediaStreamTrack(): unknown {
    const processed = (this.processor as { processedTrack?: unknown } | null)?.processedTrack;
    return processed ?? this.captured;
  }
  isMuted = false;
  stopped = false;
  readonly calls: string[] = [];
  /** Like the SDK, a track already in the asked state is left as it is. */
  readonly mute = vi.fn(async () => {
    if (this.isMuted) return this;
    this.calls.push('mute');
    this.isMuted = true;
    return this;
  });
  readonly unmute = vi.fn(async () => {
    if (!this.isMuted) return this;
    this.calls.push('unmute');
    this.isMuted = false;
    return this;
  });
  /** The processor the SDK would run, or null; `processingCalls` records every change. */
  readonly processingCalls: string[] = [];
  processor: unknown = null;
  audioContext: unknown = null;
  readonly setAudioContext = vi.fn((ctx: unknown) => {
    this.audioContext = ctx;
  });
  readonly setProcessor = vi.fn(async (processor: unknown) => {
    this.processingCalls.push('setProcessor');
    this.processor = processor;
  });
  readonly stopProcessor = vi.fn(async () => {
    this.processingCalls.push('stopProcessor');
    this.processor = null;
  });
  /** Like the SDK: the old capture is stopped and the device captured anew. */
  readonly restartTrack = vi.fn(async (_options?: unknown) => {
    this.processingCalls.push('restartTrack');
    this.captured.stop();
    this.captured = FakeLocalTrack.capture();
    this.captures.push(this.captured);
  });
  stop(): void {
    this.stopped = true;
  }
}

export class FakeRoom {
  state: string = ConnectionState.Disconnected;
  readonly remoteParticipants = new Map<string, FakeParticipant>();
  readonly registered: string[] = [];
  private readonly handlers = new Map<string, Handler[]>();
  connectError: Error | null = null;
  readonly localParticipant = {
    publishTrack: vi.fn(async (_track: unknown, _options?: unknown) => ({})),
    unpublishTrack: vi.fn(async (_track: unknown) => undefined),
    setTrackSubscriptionPermissions: vi.fn(
      (_all: boolean, _permissions?: { participantIdentity?: string }[]) => undefined,
    ),
  };
  readonly connect = vi.fn(async (_url: string, _token: string, _options?: unknown) => {
    if (this.connectError) throw this.connectError;
    this.state = ConnectionState.Connected;
  });
  readonly disconnect = vi.fn(async () => {
    this.state = ConnectionState.Disconnected;
    this.emit(RoomEvent.Disconnected);
  });

  on(event: string, handler: Handler): this {
    this.registered.push(event);
    this.handlers.set(event, [...(this.handlers.get(event) ?? []), handler]);
    return this;
  }

  emit(event: string, ...args: unknown[]): void {
    for (const handler of this.handlers.get(event) ?? []) handler(...args);
  }

  join(identity: string, name = ''): FakeParticipant {
    const participant = new FakeParticipant(identity, name);
    this.remoteParticipants.set(identity, participant);
    return participant;
  }
}
