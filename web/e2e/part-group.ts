import { spawn, type ChildProcess } from 'node:child_process';
import { openSync } from 'node:fs';
import path from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';

/**
 * Processes of the local stack started one by one from devstack/, each in its own process group
 * (stopping a part also stops whatever it started) and logging to `<part>.log` in the data
 * folder, so a test can kill one part and start it again while the client runs.
 */
export const devstack = path.resolve(__dirname, '../../devstack');
export const livekitPort = 7880;
export const backendPort = 8080;

export class PartGroup<Part extends string> {
  private readonly procs = new Map<Part, ChildProcess>();

  constructor(
    protected readonly dataDir: string,
    protected readonly webDist: string,
  ) {}

  /** The environment every part starts with: the stack's ports and folders, the bots on tones. */
  private env(): NodeJS.ProcessEnv {
    const env: NodeJS.ProcessEnv = {
      ...process.env,
      BRAKMOOR_PORT: String(backendPort),
      LIVEKIT_URL: `ws://127.0.0.1:${livekitPort}`,
      BRAKMOOR_DATA_DIR: this.dataDir,
      BRAKMOOR_WEB_DIST: this.webDist,
      BRAKMOOR_BOT_AUDIO: 'tone',
      NODE_ENV: 'production',
    };
    // LiveKit reads LIVEKIT_* as its own settings: LIVEKIT_PORT would move a server's port.
    delete env.LIVEKIT_PORT;
    return env;
  }

  protected run(part: Part, command: string, args: string[]): void {
    const log = openSync(path.join(this.dataDir, `${part}.log`), 'a');
    const child = spawn(command, args, {
      cwd: devstack,
      env: this.env(),
      detached: true,
      stdio: ['ignore', log, log],
    });
    this.procs.set(part, child);
  }

  /** livekit-server on `port` with `config` (see `livekitConfig`), answering before this returns. */
  protected async runLivekit(part: Part, port: number, config: string): Promise<void> {
    const bin = process.env.LIVEKIT_SERVER_BIN ?? path.join(devstack, '.cache/bin/server');
    this.run(part, bin, [
      '--dev',
      '--bind',
      '127.0.0.1',
      '--node-ip',
      '127.0.0.1',
      '--config-body',
      config,
    ]);
    await answers(`http://127.0.0.1:${port}/`);
  }

  protected async runBackend(part: Part): Promise<void> {
    this.run(part, 'node', ['--import', 'tsx', 'src/main.ts']);
    await answers(`http://127.0.0.1:${backendPort}/control/state`);
  }

  /** The bots follow the backend's player list; started anew when already running. */
  protected async runBots(part: Part): Promise<void> {
    await this.stop(part);
    this.run(part, 'node', ['--import', 'tsx', 'src/bots/main.ts']);
  }

  running(part: Part): boolean {
    const child = this.procs.get(part);
    return !!child && child.exitCode === null && child.signalCode === null;
  }

  /**
   * Ends a part and resolves once it has exited (SIGKILL after `graceMs`): SIGKILL stands in for
   * a crash, SIGTERM for an orderly restart.
   */
  async stop(part: Part, signal: NodeJS.Signals = 'SIGTERM', graceMs = 8000): Promise<void> {
    const child = this.procs.get(part);
    this.procs.delete(part);
    if (!child?.pid || child.exitCode !== null || child.signalCode !== null) return;
    const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
    kill(child.pid, signal);
    const done = await Promise.race([exited.then(() => true), delay(graceMs).then(() => false)]);
    if (!done) {
      kill(child.pid, 'SIGKILL');
      await exited;
    }
  }

  /** Sends `signal` and returns at once; the promise ends when the part has exited. */
  signal(part: Part, signal: NodeJS.Signals): Promise<void> {
    const child = this.procs.get(part);
    if (!child?.pid) return Promise.resolve();
    const exited = new Promise<void>((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) resolve();
      else child.once('exit', () => resolve());
    });
    kill(child.pid, signal);
    return exited;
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
