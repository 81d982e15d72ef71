import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium, type Browser, type Page } from 'playwright-core';
import { build } from 'vite';
import { chromiumExecutable, chromiumTestArgs } from './chromiumArgs';
import staticFiles from './voice-static';

/** Builds the voice harness page and serves it on 127.0.0.1 (a secure context for the mic). */
export async function serveHarness(): Promise<{ url: string; close: () => Promise<void> }> {
  const outDir = mkdtempSync(path.join(tmpdir(), 'voice-harness-'));
  await build({
    root: path.resolve(import.meta.dirname, 'voice-harness'),
    base: './',
    logLevel: 'warn',
    configFile: false,
    build: { outDir, emptyOutDir: true, target: 'chrome102', chunkSizeWarningLimit: 2000 },
  });
  const server = http.createServer(staticFiles(outDir));
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}/index.html`,
    close: async () => {
      await new Promise((resolve) => server.close(resolve));
      rmSync(outDir, { recursive: true, force: true });
    },
  };
}

export interface VoiceBrowser {
  browser: Browser;
  dir: string;
}

/** Headless Chromium with fake media; `microphone`, when given, is the WAV file it captures. */
export async function launchChromium(microphone?: Buffer): Promise<VoiceBrowser> {
  const dir = mkdtempSync(path.join(tmpdir(), 'voice-chromium-'));
  const args = [...chromiumTestArgs];
  if (microphone) {
    const wav = path.join(dir, 'voice.wav');
    writeFileSync(wav, microphone);
    args.push(`--use-file-for-fake-audio-capture=${wav}`);
  }
  const browser = await chromium.launch({ executablePath: chromiumExecutable, args });
  return { browser, dir };
}

export async function closeChromium(vb: VoiceBrowser | undefined): Promise<void> {
  if (!vb) return;
  await vb.browser.close();
  rmSync(vb.dir, { recursive: true, force: true });
}

export async function openHarness(vb: VoiceBrowser, url: string): Promise<Page> {
  const page = await vb.browser.newPage();
  page.on('pageerror', (err) => console.error('page error:', err.message));
  await page.goto(url);
  await page.waitForFunction(() => document.title === 'voice harness ready');
  return page;
}
