import { livekitConfig } from './livekit-config';
import { PartGroup, livekitPort } from './part-group';

export { answers, backendPort, livekitPort } from './part-group';

/**
 * The local stack started part by part (LiveKit, backend, bots), as a crash or a restart of one
 * of its servers would look to the client. The same commands as devstack/up.sh, on the default
 * ports the client is built for.
 */
type Part = 'livekit' | 'backend' | 'bots';

export class StackParts extends PartGroup<Part> {
  /** `ownIce: false` starts LiveKit at its ICE defaults (see `livekitConfig`). */
  constructor(
    dataDir: string,
    webDist: string,
    private readonly ownIce = true,
  ) {
    super(dataDir, webDist);
  }

  startLivekit(): Promise<void> {
    return this.runLivekit('livekit', livekitPort, livekitConfig(livekitPort, 'info', this.ownIce));
  }

  startBackend(): Promise<void> {
    return this.runBackend('backend');
  }

  /** (Re)started after LiveKit came back. */
  startBots(): Promise<void> {
    return this.runBots('bots');
  }

  async startAll(): Promise<void> {
    await this.startLivekit();
    await this.startBackend();
    await this.startBots();
  }

  /**
   * Starts whichever part is not running (the bots anew after LiveKit), so that a test which
   * failed half-way through a restart leaves the next one a whole stack.
   */
  async ensureAll(): Promise<void> {
    const livekit = this.running('livekit');
    if (!livekit) await this.startLivekit();
    if (!this.running('backend')) await this.startBackend();
    if (!livekit || !this.running('bots')) await this.startBots();
  }

  async stopAll(): Promise<void> {
    await this.stop('bots');
    await this.stop('backend');
    await this.stop('livekit', 'SIGKILL');
  }
}
