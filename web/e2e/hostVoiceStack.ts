import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { RoomServiceClient, TrackType } from 'livekit-server-sdk';
import { expect } from 'vitest';
import { defaultSettings, SETTINGS_STORAGE_KEY, type ClientSettings } from '../services/settings';
import { TOKEN_STORAGE_KEY } from '../services/token';
import { clickButton, freshDataHome, hasButton, startHost, type RunningHost } from './hostProcess';
import { StackParts, livekitPort } from './stack-parts';
import { signIn, stack } from './ui-stack';

const webDist = process.env.BRAKMOOR_E2E_WEB_DIST ?? path.resolve(__dirname, '../dist');

/**
 * A window manager, LiveKit and the backend for tests of the real desktop host in a call, and
 * the player's microphone as the LiveKit server sees it.
 */
export class HostVoiceStack {
  readonly work: string;
  private readonly parts: StackParts;
  private readonly rooms = new RoomServiceClient(
    `http://127.0.0.1:${livekitPort}`,
    'devkey',
    'secret',
  );
  private windowManager: ChildProcess | undefined;
  private room = '';

  constructor(prefix: string) {
    this.work = mkdtempSync(path.join(tmpdir(), prefix));
    this.parts = new StackParts(this.work, webDist);
  }

  async start(): Promise<void> {
    this.windowManager = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
    await this.parts.startLivekit();
    await this.parts.startBackend();
    this.room = (await stack.state()).room;
  }

  /** The simulated players with their voices, as the full stack runs them. */
  async startBots(): Promise<void> {
    await this.parts.startBots();
  }

  async stop(): Promise<void> {
    await this.parts.stopAll();
    this.windowManager?.kill();
    rmSync(this.work, { recursive: true, force: true });
  }

  /** The player's microphone track as the server sees it: muted, open, or not published. */
  async serverMuted(identity: string): Promise<boolean | null> {
    const participants = await this.rooms.listParticipants(this.room);
    const player = participants.find((p) => p.identity === identity);
    const track = player?.tracks.find((t) => t.type === TrackType.AUDIO);
    return track ? track.muted : null;
  }

  /**
   * A host signed in as `name` past the wizard with `settings`, voice connected and its microphone
   * published; `chromiumFlags` go to the page's engine beside the fake media device.
   */
  async connectedHost(
    name: string,
    settings: Partial<ClientSettings>,
    chromiumFlags: string[] = [],
  ): Promise<{ host: RunningHost; steamId: string }> {
    const { token, steamId } = await signIn(name);
    const host = await startHost(freshDataHome(), {
      QTWEBENGINE_CHROMIUM_FLAGS: [
        '--use-fake-device-for-media-stream',
        '--use-fake-ui-for-media-stream',
        ...chromiumFlags,
        // Inside a network namespace the server cannot use mDNS-hidden candidates.
        '--disable-features=WebRtcHideLocalIpsWithMdns',
      ].join(' '),
    });
    const stored = { ...defaultSettings(), onboardingComplete: true, ...settings };
    await host.page.evaluate(`
      localStorage.setItem(${JSON.stringify(SETTINGS_STORAGE_KEY)}, ${JSON.stringify(JSON.stringify(stored))});
      localStorage.setItem(${JSON.stringify(TOKEN_STORAGE_KEY)}, ${JSON.stringify(token)});`);
    await host.page.send('Page.reload');
    await host.page.waitFor(hasButton('Voice verbinden'), 60000);
    await clickButton(host, 'Voice verbinden');
    await host.page.waitFor(hasButton('Voice trennen'), 60000);
    await expect.poll(() => this.serverMuted(steamId), { timeout: 30000 }).not.toBeNull();
    return { host, steamId };
  }
}
