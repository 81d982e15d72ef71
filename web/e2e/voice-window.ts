import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { CdpPage } from './cdp';
import { chromiumExecutable, chromiumTestArgs } from './chromiumArgs';

/**
 * Chromium in a real window on the current X display, driven over plain DevTools. Automation
 * libraries switch on focus emulation for every page they attach to, and that keeps a page
 * visible even behind another tab; here nothing does, so a page in a background tab is hidden,
 * with the animation frames and timer throttling a user's browser gives it.
 */
export class WindowedChromium {
  private constructor(
    private readonly child: ChildProcess,
    private readonly dir: string,
    private readonly port: number,
    readonly page: CdpPage,
    private readonly pageId: string,
    private readonly exited: Promise<void>,
  ) {}

  /** Opens `url` as the only tab; `microphone` is the WAV file the fake capture device plays. */
  static async open(url: string, microphone: Buffer): Promise<WindowedChromium> {
    const dir = mkdtempSync(path.join(tmpdir(), 'voice-window-'));
    const wav = path.join(dir, 'voice.wav');
    writeFileSync(wav, microphone);
    const port = 9600 + Math.floor(Math.random() * 300);
    const args = [
      ...chromiumTestArgs,
      `--use-file-for-fake-audio-capture=${wav}`,
      `--remote-debugging-port=${port}`,
      `--user-data-dir=${path.join(dir, 'profile')}`,
      '--no-first-run',
      '--no-default-browser-check',
      url,
    ];
    const child = spawn(chromiumExecutable, args, { stdio: 'ignore', detached: true });
    const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
    const page = await CdpPage.connect(port);
    const targets = (await (await fetch(`http://127.0.0.1:${port}/json`)).json()) as {
      id: string;
      type: string;
    }[];
    const pageId = targets.find((t) => t.type === 'page')!.id;
    return new WindowedChromium(child, dir, port, page, pageId, exited);
  }

  /** Puts a new blank tab in front of the page: the page becomes hidden. */
  async hide(): Promise<void> {
    await fetch(`http://127.0.0.1:${this.port}/json/new?about:blank`, { method: 'PUT' });
    await this.page.waitFor(`document.visibilityState === 'hidden'`);
  }

  async show(): Promise<void> {
    await fetch(`http://127.0.0.1:${this.port}/json/activate/${this.pageId}`);
    await this.page.waitFor(`document.visibilityState === 'visible'`);
  }

  async close(): Promise<void> {
    this.page.close();
    if (this.child.pid && this.child.exitCode === null) process.kill(-this.child.pid, 'SIGKILL');
    await this.exited;
    rmSync(this.dir, { recursive: true, force: true });
  }
}
