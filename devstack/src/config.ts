import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { hostOfUrl, loopbackHostNames } from './http/hostCheck.js';
import type { RateLimit } from './http/rateLimit.js';

const devstackDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

export interface DevConfig {
  host: string;
  port: number;
  dataDir: string;
  webDist: string;
  /** Base URL of the approval page; defaults to this server's own address. */
  siteBaseUrl: string;
  livekitUrl: string;
  /** The release manifest the download page lists (the update server's). */
  updateManifestUrl: string;
  livekitApiKey: string;
  livekitApiSecret: string;
  room: string;
  simPlayers: number;
  deviceCodeTtlS: number;
  /** A client token lives this long after its last use. */
  clientTokenLifetimeS: number;
  /** Lifetime of a voice token for joining the room; an established call outlives it. */
  voiceTokenTtlS: number;
  corsOrigins: string[];
  /** Host header values the server answers to, lower case. */
  allowedHosts: string[];
  rateLimits: RateLimits;
}

/** Per caller address; undefined means unlimited. */
export interface RateLimits {
  deviceCode?: RateLimit;
  devicePoll?: RateLimit;
  /** Every request that presents a client token. */
  tokenUse?: RateLimit;
  /** The approval page, shown and posted. */
  link?: RateLimit;
}

function envInt(name: string, fallback: number): number {
  const raw = process.env[name];
  if (raw === undefined || raw.trim() === '') return fallback;
  const value = Number.parseInt(raw, 10);
  if (!Number.isFinite(value) || value < 0)
    throw new Error(`${name} must be a non-negative integer`);
  return value;
}

function envText(name: string, fallback: string): string {
  const raw = process.env[name];
  return raw === undefined || raw.trim() === '' ? fallback : raw.trim();
}

/** "N/S": N requests at once, refilled evenly over S seconds; "off": no limit. */
function envRateLimit(name: string, fallback: string): RateLimit | undefined {
  const raw = envText(name, fallback);
  if (raw.toLowerCase() === 'off') return undefined;
  const match = /^(\d+)\s*\/\s*(\d+)$/.exec(raw);
  const burst = Number(match?.[1]);
  const perSeconds = Number(match?.[2]);
  if (!match || burst < 1 || perSeconds < 1) {
    throw new Error(`${name} must look like "30/60" (requests per seconds) or "off"`);
  }
  return { burst, perSeconds };
}

function envList(name: string, fallback: string[]): string[] {
  return envText(name, fallback.join(','))
    .split(',')
    .map((item) => item.trim())
    .filter((item) => item !== '');
}

/** The names the deployment file gives the backend and the site, so the client's own calls pass. */
function deploymentHostNames(): string[] {
  const file = path.join(devstackDir, '..', 'config', 'deployment.json');
  try {
    const deployment = JSON.parse(fs.readFileSync(file, 'utf8')) as Record<string, unknown>;
    return [deployment.apiBaseUrl, deployment.siteBaseUrl]
      .map((url) => (typeof url === 'string' ? hostOfUrl(url) : undefined))
      .filter((host): host is string => host !== undefined);
  } catch {
    return [];
  }
}

function allowedHosts(host: string, port: number, siteBaseUrl: string): string[] {
  const own = [...loopbackHostNames(port), `${host}:${port}`, hostOfUrl(siteBaseUrl) ?? ''];
  const extra = envList('BRAKMOOR_ALLOWED_HOSTS', []);
  const all = [...own, ...deploymentHostNames(), ...extra].map((h) => h.toLowerCase());
  return [...new Set(all.filter((h) => h !== ''))];
}

/** Every setting comes from the environment so tests can run a second stack beside a dev one. */
export function loadConfig(): DevConfig {
  const host = envText('BRAKMOOR_HOST', '127.0.0.1');
  const port = envInt('BRAKMOOR_PORT', 8080);
  const ownBase = `http://${host}:${port}`;
  const siteBaseUrl = envText('BRAKMOOR_SITE_BASE_URL', ownBase).replace(/\/+$/, '');
  return {
    host,
    port,
    dataDir: path.resolve(envText('BRAKMOOR_DATA_DIR', path.join(devstackDir, '.data'))),
    webDist: path.resolve(
      envText('BRAKMOOR_WEB_DIST', path.join(devstackDir, '..', 'web', 'dist')),
    ),
    siteBaseUrl,
    livekitUrl: envText('LIVEKIT_URL', 'ws://127.0.0.1:7880'),
    updateManifestUrl: envText(
      'BRAKMOOR_UPDATE_MANIFEST_URL',
      'http://127.0.0.1:3000/updates/latest.json',
    ),
    livekitApiKey: envText('LIVEKIT_API_KEY', 'devkey'),
    livekitApiSecret: envText('LIVEKIT_API_SECRET', 'secret'),
    room: envText('BRAKMOOR_ROOM', 'brakmoor-dev'),
    simPlayers: envInt('BRAKMOOR_SIM_PLAYERS', 6),
    deviceCodeTtlS: envInt('BRAKMOOR_DEVICE_CODE_TTL_S', 600),
    clientTokenLifetimeS: envInt('BRAKMOOR_TOKEN_LIFETIME_S', 90 * 86_400),
    voiceTokenTtlS: envInt('BRAKMOOR_VOICE_TOKEN_TTL_S', 600),
    corsOrigins: envList('BRAKMOOR_CORS_ORIGINS', [
      'brakmoor://localhost',
      `http://127.0.0.1:${port}`,
      `http://localhost:${port}`,
      'http://127.0.0.1:5173',
      'http://localhost:5173',
    ]),
    allowedHosts: allowedHosts(host, port, siteBaseUrl),
    // Far above what clients and the test runs need (a client polls every 2 s and reconnects
    // with back-off), low enough to stop a flood from one address.
    rateLimits: {
      deviceCode: envRateLimit('BRAKMOOR_RATE_DEVICE_CODE', '60/60'),
      devicePoll: envRateLimit('BRAKMOOR_RATE_DEVICE_POLL', '120/60'),
      tokenUse: envRateLimit('BRAKMOOR_RATE_TOKEN_USE', '300/60'),
      link: envRateLimit('BRAKMOOR_RATE_LINK', '60/60'),
    },
  };
}

export const devstackRoot = devstackDir;
