import { ClientError } from '../services/errors';

/**
 * Where the session's mix (the master gain after the limiter) is heard. Chromium 110+ lets the
 * AudioContext itself pick the output device; older engines (Qt 6.4 WebEngine ships Chromium 102)
 * do not, so there the mix is routed through a MediaStreamAudioDestinationNode into one hidden
 * audio element, whose own `setSinkId` has existed for years.
 */

type SinkCapableContext = AudioContext & { setSinkId?: (sinkId: string) => Promise<void> };
type SinkCapableElement = HTMLAudioElement & { setSinkId?: (sinkId: string) => Promise<void> };

export class OutputSink {
  /** The fallback route, built on the first request for a non-default device. */
  private streamOut: MediaStreamAudioDestinationNode | null = null;
  private element: SinkCapableElement | null = null;

  constructor(
    private readonly ctx: SinkCapableContext,
    private readonly mix: AudioNode,
    private readonly doc: Document = document,
  ) {
    mix.connect(ctx.destination);
  }

  /** Whether the context can choose its own device (else the element route is used). */
  get contextHasSinkId(): boolean {
    return typeof this.ctx.setSinkId === 'function';
  }

  /** What is heard: the mix after the limiter, to tap for measuring what reaches the ears. */
  get heard(): AudioNode {
    return this.mix;
  }

  /** The hidden element of the fallback route, once it exists. */
  get fallbackElement(): HTMLAudioElement | null {
    return this.element;
  }

  /** Points the output at `deviceId` ("" = system default); rejects with a readable error. */
  async setDevice(deviceId: string): Promise<void> {
    try {
      if (this.contextHasSinkId) {
        await this.ctx.setSinkId!(deviceId);
        return;
      }
      // On the default device the direct route is fine; the element is only needed to choose.
      // Where elements cannot choose either, audio stays on the system default.
      if ((deviceId === '' && !this.element) || !this.elementsCanChoose()) return;
      await this.ensureElementRoute().setSinkId!(deviceId);
    } catch (err) {
      console.warn('setSinkId failed:', err);
      throw err instanceof Error ? err : new ClientError('OUTPUT_DEVICE_FAILED', { cause: err });
    }
  }

  /** Removes the fallback element; errors while disconnecting are of no interest. */
  release(): void {
    try {
      this.streamOut?.disconnect();
    } catch {
      // already gone
    }
    this.streamOut = null;
    if (this.element) {
      this.element.pause();
      this.element.srcObject = null;
      this.element.remove();
      this.element = null;
    }
  }

  private elementsCanChoose(): boolean {
    const probe = this.element ?? (this.doc.createElement('audio') as SinkCapableElement);
    return typeof probe.setSinkId === 'function';
  }

  private ensureElementRoute(): SinkCapableElement {
    if (this.element) return this.element;
    const streamOut = this.ctx.createMediaStreamDestination();
    const element = this.doc.createElement('audio') as SinkCapableElement;
    element.autoplay = true;
    element.setAttribute('playsinline', 'true');
    element.style.display = 'none';
    element.srcObject = streamOut.stream;
    this.doc.body.appendChild(element);
    try {
      this.mix.disconnect(this.ctx.destination);
    } catch {
      // not connected there
    }
    this.mix.connect(streamOut);
    this.streamOut = streamOut;
    this.element = element;
    // The connect click is the user gesture; a refused play leaves the element silent, as it
    // would the remote voices.
    void element.play().catch(() => undefined);
    return element;
  }
}
