import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { setTimeout as delay } from 'node:timers/promises';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { defaultSettings, SETTINGS_STORAGE_KEY } from '../services/settings';
import {
  clickButton,
  freshDataHome,
  hasButton,
  hostBinary,
  recordingOpener,
  startHost,
  stopHost,
  type RunningHost,
} from './hostProcess';
import { HostVoiceStack } from './hostVoiceStack';
import { FIRST_BOT, backendUrl, placeNearFirstBot, stack } from './ui-stack';

/**
 * The Linux release bundle (scripts/linux/build-bundle.sh), unpacked, started through its launcher
 * (BRAKMOOR_HOST_BINARY) on a virtual X display: it must run on its own Qt only, from the first
 * screen through the sign-in to hearing a nearby bot. BRAKMOOR_BUNDLE_DIR is the folder of the
 * version it runs (the install's `current`), BRAKMOOR_BUNDLE_QT the pinned Qt version
 * (config/qt-runtime.json).
 */
const bundleDir = process.env.BRAKMOOR_BUNDLE_DIR ?? '';
const bundleQt = process.env.BRAKMOOR_BUNDLE_QT ?? '';
const PLAYER = 'Bündel';

/** The process and all its descendants, by pid, each with its parent. */
function processTree(root: number): { pid: number; parent: number }[] {
  const parents = new Map<number, number[]>();
  for (const name of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      // The command name may hold spaces and parentheses; the fields after its last ")" do not.
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      parents.set(ppid, [...(parents.get(ppid) ?? []), Number(name)]);
    } catch {
      // gone meanwhile
    }
  }
  const tree = [{ pid: root, parent: 0 }];
  for (let i = 0; i < tree.length; i++) {
    const parent = tree[i]!.pid;
    tree.push(...(parents.get(parent) ?? []).map((pid) => ({ pid, parent })));
  }
  return tree;
}

/** Every Qt library file mapped into the process. */
function mappedQtLibraries(pid: number): string[] {
  const maps = readFileSync(`/proc/${pid}/maps`, 'utf8');
  const paths = maps.split('\n').map((line) => line.split(/\s+/).slice(5).join(' '));
  return [...new Set(paths.filter((p) => /\/libQt6[A-Za-z0-9]*\.so/.test(p)))];
}

const commandType = (pid: number) =>
  /--type=([a-z-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' '))?.[1] ??
  'browser';
/** The engine's kind of process; a zygote's child keeps the zygote's command line: a renderer. */
const processKind = (pid: number, parent: number) =>
  commandType(pid) === 'zygote' && commandType(parent) === 'zygote' ? 'renderer' : commandType(pid);

describe('Linux bundle on its own Qt runtime', { timeout: 300_000 }, () => {
  const voice = new HostVoiceStack('brakmoor-bundle-');
  const opener = recordingOpener();
  let host: RunningHost;
  const evaluate = <T>(expression: string) => host.page.evaluate<T>(expression);

  beforeAll(async () => {
    expect(bundleDir).not.toBe('');
    // The launcher sits in the install's root, two folders above the version's.
    expect(bundleDir.startsWith(path.dirname(hostBinary) + '/versions/')).toBe(true);
    await voice.start();
    await voice.startBots();
    host = await startHost(freshDataHome(), {
      PATH: `${opener.binDir}:${process.env.PATH ?? ''}`,
      // No fake permission prompt: the host's own grant must let the page have the microphone.
      QTWEBENGINE_CHROMIUM_FLAGS: [
        '--use-fake-device-for-media-stream',
        '--disable-features=WebRtcHideLocalIpsWithMdns',
      ].join(' '),
    });
  });
  afterAll(async () => {
    if (host) await stopHost(host);
    await voice.stop();
  });

  it("reports the bundle's engine, not Debian's Chromium 102", async () => {
    const agent = await evaluate<string>('navigator.userAgent');
    expect(agent).toContain(`QtWebEngine/${bundleQt}`);
    const chrome = Number(/Chrome\/(\d+)/.exec(agent)?.[1]);
    expect(chrome).toBeGreaterThan(102);
    console.log(`bundle engine: ${agent}`);
  });

  it('shows the first screen in the window "Brakmoor", with the program icon', async () => {
    await host.page.waitFor(
      `[...document.querySelectorAll('h1')].some((h) => h.textContent === 'Willkommen bei den Brakmoor')`,
    );
    const id = execFileSync('xdotool', ['search', '--onlyvisible', '--name', '^Brakmoor$'])
      .toString()
      .trim()
      .split('\n')[0]!;
    // xprop draws each picture of _NET_WM_ICON under a line "Icon (W x H):".
    const icon = execFileSync('xprop', ['-notype', '-id', id, '_NET_WM_ICON']).toString();
    const sizes = [...icon.matchAll(/Icon \((\d+) x \d+\)/g)].map((m) => Number(m[1]));
    expect(sizes).toEqual(expect.arrayContaining([16, 32, 48, 64]));
  });

  it('signs in with a device code the site approves', async () => {
    await evaluate(
      `localStorage.setItem(${JSON.stringify(SETTINGS_STORAGE_KEY)}, ${JSON.stringify(
        JSON.stringify({ ...defaultSettings(), onboardingComplete: true, debug: true }),
      )})`,
    );
    await host.page.send('Page.reload');
    await host.page.waitFor(hasButton('Anmelden'), 60_000);
    await clickButton(host, 'Anmelden');
    await host.page.waitFor(
      `/^[A-Z0-9]{4}-[A-Z0-9]{4}$/.test(document.querySelector('.code')?.textContent ?? '')`,
    );
    const code = await evaluate<string>(`document.querySelector('.code').textContent`);
    // The host hands the site's address with the code to the system's browser.
    await expect.poll(opener.opened).toEqual([`${backendUrl}/link?code=${code}`]);
    const approve = await fetch(`${backendUrl}/control/approve`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ name: PLAYER, user_code: code }),
    });
    expect(approve.ok).toBe(true);
    await host.page.waitFor(
      `document.querySelector('.user-name')?.textContent.includes(${JSON.stringify(PLAYER)})`,
      60_000,
    );
  });

  it('connects voice and hears the bot beside the player', async () => {
    await host.page.waitFor(hasButton('Voice verbinden'), 60_000);
    await clickButton(host, 'Voice verbinden');
    await host.page.waitFor(hasButton('Voice trennen'), 60_000);
    const player = (await stack.state()).players.find((p) => p.name === PLAYER);
    expect(player).toBeDefined();
    await placeNearFirstBot(player!.steam_id);
    // The bot's level in the debug read-out, in percent: above 0 only while its voice arrives.
    const botLevel = `(() => {
      const row = [...document.querySelectorAll('.remote-level')]
        .find((el) => el.textContent.includes(${JSON.stringify(FIRST_BOT.name)}));
      const fill = row && row.querySelector('.level-fill');
      return fill ? parseFloat(fill.style.width) || 0 : 0;
    })()`;
    const until = Date.now() + 60_000;
    while ((await evaluate<number>(botLevel)) === 0) {
      if (Date.now() > until) throw new Error('the bot was not heard within 60 s');
      await delay(200);
    }
  });

  it('maps Qt only from the bundle, in the host and in every engine process', () => {
    const tree = processTree(host.child.pid!);
    const types = new Set<string>();
    for (const { pid, parent } of tree) {
      const exe = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0]!;
      if (pid !== tree[0]!.pid && !exe.endsWith('QtWebEngineProcess')) continue;
      types.add(parent ? processKind(pid, parent) : 'browser');
      const libraries = mappedQtLibraries(pid);
      expect(libraries.length, `Qt libraries in ${pid} (${exe})`).toBeGreaterThan(0);
      expect(libraries.filter((p) => !p.startsWith(bundleDir + '/lib/'))).toEqual([]);
    }
    // With voice running, the engine has its zygotes, the page's renderer and utility processes
    // (network, audio); its GPU work runs in the host's own process.
    expect([...types]).toEqual(
      expect.arrayContaining(['browser', 'zygote', 'renderer', 'utility']),
    );
    console.log(`bundle processes: ${tree.length}, kinds: ${[...types].sort().join(', ')}`);
  });

  it('starts every engine process with the allocator settings that give freed memory back', () => {
    const engine = processTree(host.child.pid!).filter(({ pid }) =>
      readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0]!.endsWith('QtWebEngineProcess'),
    );
    expect(engine.length).toBeGreaterThan(0);
    for (const { pid } of engine) {
      const environment = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
      expect(environment, `environment of ${pid}`).toEqual(
        expect.arrayContaining(['MALLOC_MMAP_THRESHOLD_=65536', 'MALLOC_TRIM_THRESHOLD_=131072']),
      );
    }
  });
});
