import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { freshDataHome, startHost, stopHost, type RunningHost } from './hostProcess';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));
const xdotool = (...args: string[]) => execFileSync('xdotool', args).toString().trim();

/** What the page did during one phase: timer ticks and audio time, each per second of page time. */
interface Phase {
  ticksPerSecond: number;
  audioSecondsPerSecond: number;
  audioState: string;
  visibility: string[];
}

// A 100 ms interval and a running AudioContext, as the page's own background work uses them.
const installProbe = `(async () => {
  const probe = { ticks: 0, visibility: [] };
  setInterval(() => {
    probe.ticks += 1;
    if (!probe.visibility.includes(document.visibilityState))
      probe.visibility.push(document.visibilityState);
  }, 100);
  const audio = new AudioContext();
  const source = new ConstantSourceNode(audio, { offset: 0 });
  source.connect(audio.destination);
  source.start();
  await audio.resume();
  probe.audio = audio;
  window.__probe = probe;
  return audio.state;
})()`;

const startPhase = `(() => {
  const p = window.__probe;
  p.start = { ticks: p.ticks, now: performance.now(), audio: p.audio.currentTime };
  p.visibility = [document.visibilityState];
  return true;
})()`;

const endPhase = `(() => {
  const p = window.__probe;
  const seconds = (performance.now() - p.start.now) / 1000;
  return {
    ticksPerSecond: (p.ticks - p.start.ticks) / seconds,
    audioSecondsPerSecond: (p.audio.currentTime - p.start.audio) / seconds,
    audioState: p.audio.state,
    visibility: p.visibility,
  };
})()`;

/** A window manager, so that the window can be minimised and covered as on a desktop. */
function startWindowManager(): ChildProcess {
  return spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
}

describe('desktop host in the background', () => {
  let host: RunningHost;
  let windowManager: ChildProcess;
  let cover: ChildProcess | undefined;
  let window = '';

  async function measure(seconds: number): Promise<Phase> {
    await host.page.evaluate(startPhase);
    await sleep(seconds * 1000);
    return host.page.evaluate<Phase>(endPhase);
  }

  beforeAll(async () => {
    windowManager = startWindowManager();
    host = await startHost(freshDataHome());
    window = xdotool('search', '--sync', '--onlyvisible', '--name', '^Brakmoor$');
    expect(
      await host.page.send<{ result: { value: string } }>('Runtime.evaluate', {
        expression: installProbe,
        awaitPromise: true,
        returnByValue: true,
        userGesture: true,
      }),
    ).toMatchObject({ result: { value: 'running' } });
  });
  afterAll(async () => {
    cover?.kill();
    await stopHost(host);
    windowManager.kill();
  });

  it('keeps timers and audio at full speed while minimised and while covered', async () => {
    const visible = await measure(5);
    expect(visible.visibility).toEqual(['visible']);

    xdotool('windowminimize', '--sync', window);
    const minimised = await measure(20);
    xdotool('windowactivate', '--sync', window);

    cover = spawn('xev', ['-geometry', '1280x1024+0+0', '-name', 'covering-window'], {
      stdio: 'ignore',
    });
    await sleep(1000);
    const coverId = xdotool('search', '--sync', '--name', '^covering-window$');
    xdotool('windowmove', '--sync', coverId, '0', '0');
    xdotool('windowactivate', '--sync', coverId);
    const covered = await measure(10);

    // Measured side by side with the visible window in the same run.
    expect(minimised.visibility).toContain('hidden');
    for (const [name, phase] of Object.entries({ minimised, covered })) {
      expect(phase.audioState, name).toBe('running');
      expect(phase.ticksPerSecond / visible.ticksPerSecond, name).toBeGreaterThan(0.8);
      expect(phase.audioSecondsPerSecond / visible.audioSecondsPerSecond, name).toBeGreaterThan(
        0.9,
      );
    }
  });
});
