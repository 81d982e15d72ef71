import { spawn, type ChildProcess } from 'node:child_process';
import { openSync } from 'node:fs';
import path from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { livekitConfig } from './livekit-config';

/**
 * The local stack started part by part (LiveKit, backend, bots), so a test can kill one part and
 * start it again while the client runs, as a crash or a restart of that server would look to it.
 * The same commands as devstack/up.sh, on the default ports the client is built for.
 */
const devstack = path.resolve(__dirname, '../../devstack');
export const livekitPort = 7880;
export const backendPort = 8080;

type Part = 'livekit' | 'backend' | 'bots';

export class StackParts {
  private readonly procs = new Map<Part, ChildProcess>();

  /** `ownIce: false` starts LiveKit at its ICE defaults (see `livekitConfig`). */
  constructor(
    private readonly dataDir: string,
    private readonly webDist: string,
    private readonly ownIce = true,
  ) {}

  private env(): NodeJS.ProcessEnv {
    return {
      ...process.env,
      BRAKMOOR_PORT: String(backendPort),
      LIVEKIT_URL: `ws://127.0.0.1:${livekitPort}`,
      BRAKMOOR_DATA_DIR: this.dataDir,
      BRAKMOOR_WEB_DIST: this.webDist,
      BRAKMOOR_BOT_AUDIO: 'tone',
      NODE_ENV: 'production',
    };
  }

  private run(part: Part, command: string, args: string[]): void {
    const log = openSync(path.join(this.dataDir, `${part}.log`), 'a');
    // Own process group: stopping the part also stops whatever it started.
    const child = spawn(command, args, {
      cwd: devstack,
      env: this.env(),
      detached: true,
      stdio: ['ignore', log, log],
    });
    this.procs.set(part, child);
  }

  async startLivekit(): Promise<void> {
    const config = livekitConfig(livekitPort, 'info', this.ownIce);
    const bin = process.env.LIVEKIT_SERVER_BIN ?? path.join(devstack, '.cache/bin/server');
    this.run('livekit', bin, [
      '--dev',
      '--bind',
      '127.0.0.1',
      '--node-ip',
      '127.0.0.1',
      '--config-body',
      config,
    ]);
    await answers(`http://127.0.0.1:${livekitPort}/`);
  }

  async startBackend(): Promise<void> {
    this.run('backend', 'node', ['--import', 'tsx', 'src/main.ts']);
    await answers(`http://127.0.0.1:${backendPort}/control/state`);
  }

  /** The bots follow the backend's player list; (re)started after LiveKit came back. */
  async startBots(): Promise<void> {
    await this.stop('bots');
    this.run('bots', 'node', ['--import', 'tsx', 'src/bots/main.ts']);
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

  private running(part: Part): boolean {
    const child = this.procs.get(part);
    return !!child && child.exitCode === null && child.signalCode === null;
  }

  /** Ends a part: SIGKILL stands in for a crash, SIGTERM for an orderly restart. */
  async stop(part: Part, signal: NodeJS.Signals = 'SIGTERM'): Promise<void> {
    const child = this.procs.get(part);
    this.procs.delete(part);
    if (!child?.pid || child.exitCode !== null || child.signalCode !== null) return;
    const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
    kill(child.pid, signal);
    const done = await Promise.race([exited.then(() => true), delay(8000).then(() => false)]);
    if (!done) {
      kill(child.pid, 'SIGKILL');
      await exited;
    }
  }

  async stopAll(): Promise<void> {
    await this.stop('bots');
    await this.stop('backend');
    await this.stop('livekit', 'SIGKILL');
  }
}

function kill(pid: number, signal: NodeJS.Signals): void {
  try {
    process.kill(-pid, signal);
  } catch {
    // already gone
  }
}

export async function answers(url: string, timeoutMs = 60000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    try {
      await fetch(url, { signal: AbortSignal.timeout(2000) });
      return;
    } catch {
      if (Date.now() > deadline) throw new Error(`${url} did not answer`);
      await delay(300);
    }
  }
}
