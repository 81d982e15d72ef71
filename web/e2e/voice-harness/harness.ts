/**
 * Test page for the voice engine in a real browser: the end-to-end suite drives the session
 * through `window.harness` with page.evaluate and feeds world frames to it directly.
 */
import { connectNoticeOf } from '../../services/connectFailure';
import { errorText } from '../../services/errors';
import type { WorldPlayer } from '../../services/world';
import { SoloTestSpeaker } from '../../voice/soloTestSpeaker';

type SessionModule = typeof import('../../voice/session');
type Eavesdropper = InstanceType<(typeof import('./eavesdropper'))['Eavesdropper']>;
type Flooder = InstanceType<(typeof import('./flooder'))['Flooder']>;
type BroadcastSignal = import('./broadcaster').BroadcastSignal;
type OutputTap = InstanceType<(typeof import('./outputTap'))['OutputTap']>;

const query = new URLSearchParams(location.search);
// With ?nosink the page behaves like Chromium 102 (Qt 6.4 WebEngine): no AudioContext.setSinkId.
if (query.has('nosink')) {
  delete (AudioContext.prototype as { setSinkId?: unknown }).setSinkId;
}

const statuses: string[] = [];
let session: InstanceType<SessionModule['VoiceSession']> | null = null;
let eavesdropper: Eavesdropper | null = null;
let flooder: Flooder | null = null;
let tap: OutputTap | null = null;

const unlimited = (master: AudioNode) => ({ output: master, release: () => undefined });

const harness = {
  statuses,
  speaker: new SoloTestSpeaker(),
  get session() {
    return session;
  },
  /** The notice the app's card would show for the last failed connect. */
  connectNotice: null as string | null,
  /** Loads the session lazily, as the app does when "Voice verbinden" is pressed. */
  async connect(url: string, token: string, steamId: string, options = {}): Promise<void> {
    const { VoiceSession } = await import('../../voice/session');
    const { browserDeps } = await import('../../voice/sessionDeps');
    const deps = browserDeps();
    // With ?nolimiter the master plays straight to the output, as it did before the limiter.
    if (query.has('nolimiter')) deps.createLimiter = async (_ctx, master) => unlimited(master);
    session = new VoiceSession((text) => statuses.push(text), deps);
    // The tests read the received voices' levels, as the debug read-out does.
    session.setLevelReadout(true);
    try {
      await session.connect(url, token, steamId, options);
    } catch (failure) {
      harness.connectNotice = errorText(connectNoticeOf(failure));
      throw failure;
    }
  },
  /** Measures for `ms` what the session's output device gets (see `OutputTap`). */
  async measureOutput(ms: number) {
    const { OutputTap } = await import('./outputTap');
    tap ??= new OutputTap(session!.audioCtx!, session!.output!.heard);
    return tap.measure(ms);
  },
  /** Joins as a plain client that publishes `signal` as its microphone. */
  async broadcast(url: string, token: string, signal: BroadcastSignal): Promise<void> {
    const { broadcast } = await import('./broadcaster');
    await broadcast(url, token, signal);
  },
  frame(players: WorldPlayer[]): void {
    session?.updateWorld(players);
  },
  worldErrors: [] as string[],
  /** Reads the world stream at `baseUrl` into the session, as the app's shell does. */
  async readWorld(baseUrl: string): Promise<void> {
    const { openWorldStream } = await import('../../services/worldStream');
    const { setStoredToken } = await import('../../services/token');
    setStoredToken('e2e-client-token');
    const onFrame = (f: { players: WorldPlayer[] }) => session?.updateWorld(f.players);
    const onError = (e: Error) => harness.worldErrors.push(e.message);
    openWorldStream({ onFrame, onError }, { baseUrl });
  },
  get eavesdropper() {
    return eavesdropper;
  },
  /** Joins as a plain client that asks for `target`'s audio wherever anybody stands. */
  async eavesdrop(url: string, token: string, target: string): Promise<void> {
    const { Eavesdropper } = await import('./eavesdropper');
    eavesdropper = new Eavesdropper(target);
    await eavesdropper.join(url, token);
  },
  get flooder() {
    return flooder;
  },
  /** Joins as a modified client that will publish far more than one voice. */
  async joinFlooder(url: string, token: string): Promise<void> {
    const { Flooder } = await import('./flooder');
    flooder = new Flooder();
    await flooder.join(url, token);
  },
  /** The page's longest main-thread stall so far (ms), from a 50 ms timer that notes how late it runs. */
  longestStallMs: 0,
  watchStalls(): void {
    let last = performance.now();
    setInterval(() => {
      const now = performance.now();
      harness.longestStallMs = Math.max(harness.longestStallMs, now - last - 50);
      last = now;
    }, 50);
  },
};

declare global {
  interface Window {
    harness: typeof harness;
  }
}
window.harness = harness;
document.title = 'voice harness ready';
