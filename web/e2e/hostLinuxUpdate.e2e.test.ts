import { spawn, type ChildProcess } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { errorText } from '../services/errors';
import { defaultSettings, SETTINGS_STORAGE_KEY } from '../services/settings';
import { updateFailure } from '../ui/update/updateFlow';
import { CdpPage } from './cdp';
import { clickButton, freshDataHome, hasButton, invokeExpression } from './hostProcess';
import {
  argumentsOf,
  isRunning,
  makeKey,
  patchedHost,
  processesOf,
  releaseFolder,
  releaseTarball,
  sign,
  snapshot,
  until,
  writeInstall,
} from './linuxInstall';

// The Linux release install updating itself through the real host: a throwaway key, the local
// update server, and an install made by hand whose 0.1.7 is the host build under test. Given a real
// release (BRAKMOOR_BUNDLE_DIR, an unpacked bundle's version folder), 0.1.7 is that release and the
// good 0.1.8 a whole release too (the same files; the program's version text is compiled into its
// code, so it still calls itself 0.1.7).
type Outcome = { ok: true; value: Record<string, unknown> } | { ok: false; error: string };

const serverScript = path.resolve(__dirname, '../../devstack/update-server/server.mjs');
const programArgs = ['--profile', 'two words'];
const port = 9850 + Math.floor(Math.random() * 100);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'brakmoor-linux-update-'));
const installParent = path.join(work, 'install');
const root = path.join(installParent, 'brakmoor-voice');
const program = (version: string) => path.join(root, 'versions', version, 'bin', 'brakmoor-voice');
const failedStarts = path.join(work, 'failed-starts.log');
const signatures: Record<string, string> = {};

function makeReleases(): void {
  const key = makeKey(work);
  const host = patchedHost(key);
  const withRelease = releaseFolder !== '';
  writeInstall(installParent, '0.1.7', host, withRelease);
  // The same build as version 0.1.8: an install tells its versions apart by their folders.
  const good = releaseTarball(work, 'good.tar.gz', '0.1.8', host, { withRelease });
  signatures['good.tar.gz'] = sign(key, good, '0.1.8');
  // The same signature on bytes changed after signing.
  const tampered = path.join(work, 'release', 'tampered.tar.gz');
  const bytes = fs.readFileSync(good);
  const middle = bytes.length >> 1;
  bytes[middle] = (bytes[middle] ?? 0) ^ 0x5a;
  fs.writeFileSync(tampered, bytes);
  signatures['tampered.tar.gz'] = signatures['good.tar.gz']!;
  // Signed, but one entry climbs out of the install.
  const escape = releaseTarball(work, 'escape.tar.gz', '0.1.8', '#!/bin/sh\n', {
    prepare: (stageRoot) =>
      fs.writeFileSync(path.join(stageRoot, 'versions/0.1.8/evil'), 'planted'),
    tarArgs: [
      '-P',
      '--transform',
      's,versions/0.1.8/evil$,versions/0.1.8/../../../escaped-by-update,',
    ],
  });
  signatures['escape.tar.gz'] = sign(key, escape, '0.1.8');
  // Signed, but the new version ends at once with a failure.
  const fails = `#!/bin/sh\necho "$*" >> '${failedStarts}'\nexit 1\n`;
  const failing = releaseTarball(work, 'failing.tar.gz', '0.1.8', fails);
  signatures['failing.tar.gz'] = sign(key, failing, '0.1.8');
}

let server: ChildProcess;
let serverUrl = '';

async function startServer(): Promise<void> {
  server = spawn(
    'node',
    [serverScript, '--dir', path.join(work, 'release'), '--port', '3000', '--exit-with-stdin'],
    {
      stdio: ['pipe', 'pipe', 'inherit'],
    },
  );
  serverUrl = await new Promise<string>((resolve, reject) => {
    server.stdout?.on('data', (d) => {
      const url = /http:\/\/[\d.]+:\d+/.exec(String(d));
      if (url) resolve(url[0]);
    });
    server.on('exit', (code) => reject(new Error(`update server ended with ${code}`)));
  });
}

async function offer(file: string): Promise<void> {
  const manifest = {
    version: '0.1.8',
    pub_date: '2026-12-01T12:00:00Z',
    platforms: {
      'linux-x86_64': { url: `${serverUrl}/files/${file}`, signature: signatures[file] },
    },
  };
  const response = await fetch(`${serverUrl}/__control/routes`, {
    method: 'POST',
    body: JSON.stringify({ '/updates/latest.json': { json: manifest } }),
  });
  expect(response.status).toBe(204);
}

const dataHome = freshDataHome();
let first: ChildProcess | undefined;
let page: CdpPage;

/** Connects to the host that now runs and waits for its main screen. */
async function attach(): Promise<void> {
  page = await CdpPage.connect(port, 60000);
  await page.waitFor(`document.readyState === 'complete' && window.__BRAKMOOR_HOST__`, 30000);
  const settings = JSON.stringify(
    JSON.stringify({ ...defaultSettings(), onboardingComplete: true }),
  );
  await page.evaluate(`localStorage.setItem(${JSON.stringify(SETTINGS_STORAGE_KEY)}, ${settings})`);
  await page.send('Page.reload');
  await page.waitFor(`document.querySelector('.app-header')`, 30000);
}

const invoke = (cmd: string, args: unknown) => page.evaluate<Outcome>(invokeExpression(cmd, args));

/** Check, then download and install over the bridge, as the page's update flow does. */
async function downloadAndInstall(): Promise<Outcome> {
  const found = await invoke('plugin:updater|check', {});
  expect(found.ok && found.value).toMatchObject({ version: '0.1.8', installable: true });
  const rid = found.ok ? found.value.rid : 0;
  return invoke('plugin:updater|download_and_install', { rid, onEvent: { __channel: 1 } });
}

/** "Update installieren & neu starten" on the banner, then the next host after `running` ended. */
async function updateFromBanner(running: number): Promise<void> {
  await page.send('Page.reload');
  await page.waitFor(hasButton('Update installieren & neu starten'), 60000);
  await clickButton({ page }, 'Update installieren & neu starten');
  await until(() => !isRunning(running), 'the old version has ended');
  page.close();
  await attach();
}

function running(version: string): number {
  const pids = processesOf(program(version));
  expect(pids).toHaveLength(1);
  return pids[0]!;
}

describe('a Linux release install updating itself', () => {
  beforeAll(async () => {
    makeReleases();
    await startServer();
    await offer('tampered.tar.gz');
    first = spawn(path.join(root, 'brakmoor-voice'), programArgs, {
      env: { ...process.env, XDG_DATA_HOME: dataHome, QTWEBENGINE_REMOTE_DEBUGGING: String(port) },
      stdio: ['ignore', 'inherit', 'inherit'],
    });
    await attach();
  });

  afterAll(async () => {
    page?.close();
    const hosts = fs.existsSync(path.join(root, 'versions'))
      ? fs.readdirSync(path.join(root, 'versions')).flatMap((v) => processesOf(program(v)))
      : [];
    try {
      for (const pid of hosts) process.kill(pid, 'SIGTERM');
      await until(() => hosts.every((pid) => !isRunning(pid)), 'the hosts have ended', 20000);
    } finally {
      for (const pid of hosts.filter(isRunning)) process.kill(pid, 'SIGKILL');
      if (first?.exitCode === null) first.kill('SIGKILL');
      server?.stdin?.end();
      fs.rmSync(work, { recursive: true, force: true });
    }
  });

  it('refuses a tampered tarball before anything is written; the page says the signature is bad', async () => {
    const before = snapshot(work);
    const outcome = await downloadAndInstall();
    expect(outcome.ok).toBe(false);
    const error = outcome.ok ? '' : outcome.error;
    expect(updateFailure(error)).toMatchObject({ message: errorText('UPDATE_SIGNATURE') });
    expect(snapshot(work)).toEqual(before);
  });

  it('refuses a signed tarball with a "../" entry: nothing written, anywhere', async () => {
    await offer('escape.tar.gz');
    const before = snapshot(work);
    const outcome = await downloadAndInstall();
    expect(outcome.ok ? '' : outcome.error).toContain('a name with ".."');
    expect(updateFailure(outcome.ok ? '' : outcome.error)).toMatchObject({
      message: errorText('UPDATE_FAILED'),
    });
    expect(snapshot(work)).toEqual(before);
    expect(fs.readlinkSync(path.join(root, 'current'))).toBe('versions/0.1.7');
  });

  it('goes back to 0.1.7 when the new version fails to start, with the same arguments', async () => {
    await offer('failing.tar.gz');
    await updateFromBanner(first!.pid!);
    expect(fs.readFileSync(failedStarts, 'utf8')).toBe(`${programArgs.join(' ')}\n`);
    expect(argumentsOf(running('0.1.7'))).toEqual(programArgs);
    expect(fs.readlinkSync(path.join(root, 'current'))).toBe('versions/0.1.7');
    expect(fs.existsSync(path.join(root, 'pending-start'))).toBe(false);
    // Once its page is there, 0.1.7 removes the version that failed.
    await until(() => !fs.existsSync(program('0.1.8')), 'the failed 0.1.8 is removed');
  });

  it('updates to 0.1.8, which runs through the launcher with the same arguments', async () => {
    await offer('good.tar.gz');
    await updateFromBanner(running('0.1.7'));
    // The page that answered is the one of the program in the 0.1.8 folder.
    expect(argumentsOf(running('0.1.8'))).toEqual(programArgs);
    expect(processesOf(program('0.1.7'))).toEqual([]);
    expect(fs.readlinkSync(path.join(root, 'current'))).toBe('versions/0.1.8');
    // Started: the trial is over and the previous version gone.
    await until(
      () =>
        !fs.existsSync(path.join(root, 'pending-start')) &&
        fs.readdirSync(path.join(root, 'versions')).join() === '0.1.8',
      'only 0.1.8 is left',
    );
    expect(fs.existsSync(path.join(root, 'previous'))).toBe(false);
  });

  it.runIf(releaseFolder !== '')(
    'the running 0.1.8 is the new release on its own Qt, with its page',
    async () => {
      expect(await invoke('plugin:app|version', {})).toMatchObject({ ok: true });
      const maps = fs.readFileSync(`/proc/${running('0.1.8')}/maps`, 'utf8');
      const qt = [...new Set(maps.match(/\/\S*\/libQt6WebEngineCore\.so[.\d]*/g) ?? [])];
      expect(qt).toEqual([path.join(root, 'versions/0.1.8/lib/libQt6WebEngineCore.so.6')]);
    },
  );
});
