import assert from 'node:assert/strict';
import { spawn, type ChildProcess } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { OwnBackend } from './helpers/backend.js';

const serverScript = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  '../update-server/server.mjs',
);

/** The real update server on a free port, serving the default release folder. */
async function startUpdateServer(): Promise<{ child: ChildProcess; base: string }> {
  const child = spawn(process.execPath, [serverScript, '--port', '0', '--exit-with-stdin'], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const base = await new Promise<string>((resolve, reject) => {
    child.stdout!.on('data', (chunk: Buffer) => {
      const match = /listening on (http:\/\/\S+)/.exec(chunk.toString());
      if (match) resolve(match[1]);
    });
    child.once('exit', (code) => reject(new Error(`update server exited (${code})`)));
  });
  return { child, base };
}

describe('download page', () => {
  let updates: { child: ChildProcess; base: string };
  let backend: OwnBackend;
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'brakmoor-download-'));

  async function setManifest(route: Record<string, unknown>): Promise<void> {
    const res = await fetch(`${updates.base}/__control/routes`, {
      method: 'POST',
      body: JSON.stringify({ '/updates/latest.json': route }),
    });
    assert.equal(res.status, 204);
  }

  async function downloadPage(): Promise<{ status: number; html: string }> {
    const res = await fetch(`${backend.base}/download`);
    return { status: res.status, html: await res.text() };
  }

  before(async () => {
    updates = await startUpdateServer();
    backend = new OwnBackend(dataDir, {
      BRAKMOOR_UPDATE_MANIFEST_URL: `${updates.base}/updates/latest.json`,
    });
    await backend.start();
  });

  after(async () => {
    await backend.stop();
    updates.child.kill('SIGTERM');
    fs.rmSync(dataDir, { recursive: true, force: true });
  });

  it('links every platform of the current release with its version', async () => {
    await setManifest({
      json: {
        version: 'v0.2.0',
        platforms: {
          'windows-x86_64-nsis': { url: 'https://dl.example/setup.exe', signature: 's' },
          'linux-x86_64': { url: 'https://dl.example/voice.tar.gz', signature: 's' },
        },
      },
    });
    const { status, html } = await downloadPage();
    assert.equal(status, 200);
    assert.match(html, /Brakmoor voice 0\.2\.0 herunterladen/);
    assert.match(html, /<a href="https:\/\/dl\.example\/setup\.exe">Windows \(Installer\)<\/a>/);
    assert.match(html, /<a href="https:\/\/dl\.example\/voice\.tar\.gz">Linux/);
  });

  it('puts nothing of a foreign manifest on the page but escaped text and web links', async () => {
    await setManifest({
      json: {
        version: '<script>alert(1)</script>',
        platforms: {
          'windows-x86_64-nsis': { url: 'javascript:alert(1)' },
          'linux-x86_64': { url: 'https://dl.example/a"onmouseover="x' },
          'evil-platform': { url: 'https://evil.example/' },
        },
      },
    });
    const { html } = await downloadPage();
    assert.doesNotMatch(html, /<script>|javascript:|evil\.example|"onmouseover/);
    assert.match(html, /&lt;script&gt;/);
    assert.match(html, /href="https:\/\/dl\.example\/a&quot;onmouseover=&quot;x"/);
  });

  const unavailable: [string, Record<string, unknown>][] = [
    ['no release', { status: 404 }],
    ['a manifest that is not JSON', { body: 'not json' }],
    ['a release without platforms', { json: { version: 'v0.3.0' } }],
  ];
  for (const [what, route] of unavailable) {
    it(`says no download is available for ${what}`, async () => {
      await setManifest(route);
      const { status, html } = await downloadPage();
      assert.equal(status, 503);
      assert.match(html, /Zurzeit ist kein Download verfügbar/);
    });
  }
});
