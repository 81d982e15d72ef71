import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { chromiumExecutable, chromiumTestArgs } from './chromiumArgs';
import { NameRecorder, PacketRecorder, type Lookup, type Packet } from './contact-recorder';
import { StackParts } from './stack-parts';
import { seededContext } from './ui-session';
import { FIRST_BOT, backendUrl, placeNearFirstBot, signIn } from './ui-stack';

/**
 * Whom the client contacts during a call: the built client in Chromium, signed in, in a call with
 * a bot that talks, against the real stack. Chromium asks a name server of its own, the stack
 * another, so each look-up is known to be the client's or not; packets are recorded as they
 * leave the namespace. Anything not in config/deployment.json fails the test, also when LiveKit
 * hands out public STUN servers (its defaults). Runs as root inside a network and a mount
 * namespace of its own: scripts/test-steps/72-voice-contacts.sh.
 */
const root = path.resolve(__dirname, '../..');
const webDist = process.env.BRAKMOOR_E2E_WEB_DIST ?? path.resolve(__dirname, '../dist');
const CLIENT_DNS = '127.0.0.153';
const STACK_DNS = '127.0.0.154';
const bot = FIRST_BOT;
/** The test's own veth pair (scripts/netns-run.sh): never reached through another interface. */
const VETH = ['10.231.0.1', '10.231.0.2'];
/**
 * Link-local multicast never leaves the local network: the kernel's IGMP and MLD reports and
 * router solicitations, and multicast DNS.
 */
const onTheLink = (address: string) =>
  address.startsWith('224.0.0.') || address.startsWith('ff02:');

/**
 * The test browser calls home by itself, which the desktop client's engine does not: Google's
 * account list and the component updater. These switches point only those two services at a
 * closed loopback port; what the page looks up still reaches the recording name server.
 */
const QUIET_BROWSER = [
  '--gaia-url=http://127.0.0.1:9',
  '--component-updater=url-source=http://127.0.0.1:9',
];

/** The host names and IP addresses config/deployment.json names, and "localhost". */
function deploymentHosts(): Set<string> {
  const config = JSON.parse(readFileSync(path.join(root, 'config/deployment.json'), 'utf8')) as {
    apiBaseUrl: string;
    siteBaseUrl: string;
    connectSrc: string[];
    updater: { endpoints: string[] };
  };
  const urls = [config.apiBaseUrl, config.siteBaseUrl, ...config.connectSrc];
  const hosts = [...urls, ...config.updater.endpoints].map((url) =>
    new URL(url).hostname.replace(/^\[|\]$/g, '').toLowerCase(),
  );
  return new Set(['localhost', ...hosts]);
}

interface CallRecord {
  clientLookups: Lookup[];
  stackLookups: Lookup[];
  packets: Packet[];
  /** The ICE servers of each peer connection the page made, as Chromium applied them. */
  iceServers: RTCIceServer[][];
}

describe('whom the client contacts during a call', { timeout: 300_000 }, () => {
  const allowed = deploymentHosts();
  const clientNames = new NameRecorder(CLIENT_DNS);
  const stackNames = new NameRecorder(STACK_DNS);
  const packets = new PacketRecorder();
  const work = mkdtempSync(path.join(tmpdir(), 'brakmoor-contacts-'));

  beforeAll(async () => {
    // Outside the step's namespaces, look-ups would go to the real name server unseen.
    const resolvConf = readFileSync('/etc/resolv.conf', 'utf8');
    if (!resolvConf.includes(`nameserver ${STACK_DNS}`)) {
      throw new Error('run through scripts/test-steps/72-voice-contacts.sh (own namespaces)');
    }
    await clientNames.start();
    await stackNames.start();
  });
  afterAll(async () => {
    packets.stop();
    await clientNames.stop();
    await stackNames.stop();
    rmSync(work, { recursive: true, force: true });
  });

  /** A call of the client with the bot on a stack whose LiveKit has ICE servers of its own or not. */
  async function recordCall(ownIce: boolean): Promise<CallRecord> {
    clientNames.lookups.length = 0;
    stackNames.lookups.length = 0;
    packets.start();
    const dataDir = mkdtempSync(path.join(work, 'stack-'));
    const parts = new StackParts(dataDir, webDist, ownIce);
    let browser: Browser | undefined;
    try {
      await parts.startAll();
      browser = await launchWithOwnResolver();
      const iceServers = await callBot(browser);
      const record = {
        clientLookups: [...clientNames.lookups],
        stackLookups: [...stackNames.lookups],
        packets: packets.read(),
        iceServers,
      };
      console.info(summary(record));
      return record;
    } finally {
      await browser?.close();
      await parts.stopAll();
    }
  }

  /** Chromium and all it starts in a mount namespace whose resolv.conf names CLIENT_DNS. */
  function launchWithOwnResolver(): Promise<Browser> {
    const conf = path.join(work, 'client-resolv.conf');
    writeFileSync(conf, `nameserver ${CLIENT_DNS}\n`);
    const wrapper = path.join(work, 'chromium');
    const withConf = path.join(root, 'scripts/with-resolv-conf.sh');
    writeFileSync(wrapper, `#!/bin/sh\nexec ${withConf} ${conf} ${chromiumExecutable} "$@"\n`, {
      mode: 0o755,
    });
    return chromium.launch({
      executablePath: wrapper,
      headless: true,
      args: [...chromiumTestArgs, ...QUIET_BROWSER],
    });
  }

  const outside = (hosts: string[]) => [...new Set(hosts)].filter((host) => !allowed.has(host));
  const leaving = (record: CallRecord) =>
    record.packets.filter(
      (p) => !allowed.has(p.address) && !VETH.includes(p.address) && !onTheLink(p.address),
    );

  it('looks up and reaches only the deployment’s hosts; the voice server’s own TURN is kept', async () => {
    const record = await recordCall(true);
    expect(outside(record.clientLookups.map((l) => l.name))).toEqual([]);
    expect(leaving(record)).toEqual([]);
    // The dev stack's LiveKit names only itself, so its bots look nothing up either.
    expect(outside(record.stackLookups.map((l) => l.name))).toEqual([]);
    expect(record.iceServers.length).toBeGreaterThan(0);
    for (const servers of record.iceServers) {
      const urls = servers.flatMap((server) => [server.urls].flat());
      expect(urls.length).toBeGreaterThan(0);
      expect(urls.filter((url) => !/^turn:127\.0\.0\.1:\d+\?transport=udp$/.test(url))).toEqual([]);
    }
  });

  it('looks up no public STUN server even when LiveKit hands them out', async () => {
    const record = await recordCall(false);
    expect(outside(record.clientLookups.map((l) => l.name))).toEqual([]);
    expect(leaving(record)).toEqual([]);
    expect(record.iceServers.length).toBeGreaterThan(0);
    expect(record.iceServers.flat()).toEqual([]);
    // The bots use what LiveKit hands out: the recording would have seen the client do the same.
    expect(outside(record.stackLookups.map((l) => l.name))).toContain('stun.l.google.com');
  });
});

/**
 * Signs a player in, joins voice next to the talking bot until it is heard and stays a few seconds
 * more (ICE keeps gathering); returns the ICE servers of the page's peer connections.
 */
async function callBot(browser: Browser): Promise<RTCIceServer[][]> {
  const who = await signIn('Probe');
  const context = await seededContext(browser, who.token, { debug: true });
  await context.addInitScript(() => {
    const Native = window.RTCPeerConnection;
    const made: RTCPeerConnection[] = [];
    Object.assign(window, { madePeerConnections: made });
    window.RTCPeerConnection = class extends Native {
      constructor(config?: RTCConfiguration) {
        super(config);
        made.push(this);
      }
    };
  });
  const page = await context.newPage();
  await page.goto(`${backendUrl}/app/`);
  await page.getByRole('button', { name: 'Voice verbinden' }).waitFor({ timeout: 20000 });
  await placeNearFirstBot(who.steamId);
  await page.getByRole('button', { name: 'Voice verbinden' }).click();
  await page.getByRole('button', { name: 'Voice trennen' }).waitFor({ timeout: 60000 });
  await expect.poll(() => remoteLevel(page), { timeout: 60000 }).toBeGreaterThan(0);
  await delay(5000);
  const iceServers = await page.evaluate(() =>
    (window as unknown as { madePeerConnections: RTCPeerConnection[] }).madePeerConnections.map(
      (pc) => pc.getConfiguration().iceServers ?? [],
    ),
  );
  await page.getByRole('button', { name: 'Voice trennen' }).click();
  await page.getByRole('button', { name: 'Voice verbinden' }).waitFor({ timeout: 20000 });
  await context.close();
  return iceServers;
}

/** What a call looked up and where its packets went, for the log. */
function summary(record: CallRecord): string {
  const names = (lookups: Lookup[]) => [...new Set(lookups.map((l) => l.name))].join(', ') || '–';
  const packets = record.packets.map((p) => `${p.address} ${p.protocol} ${p.port ?? ''}`.trim());
  return [
    `client looked up: ${names(record.clientLookups)}`,
    `stack looked up: ${names(record.stackLookups)}`,
    `packets left for: ${packets.join(', ') || '–'}`,
  ].join('\n');
}

/** The bot's level in the debug read-out, in percent (0 while it is not listed). */
async function remoteLevel(page: Page): Promise<number> {
  const fill = page.locator('.remote-level', { hasText: bot.name }).locator('.level-fill');
  if ((await fill.count()) === 0) return 0;
  return fill.evaluate((el) => parseFloat((el as HTMLElement).style.width) || 0);
}
