import path from 'node:path';
import { fileURLToPath } from 'node:url';

const devstackDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

export interface DevConfig {
  host: string;
  port: number;
  dataDir: string;
  webDist: string;
  /** Base URL of the approval page; defaults to this server's own address. */
  siteBaseUrl: string;
  livekitUrl: string;
  livekitApiKey: string;
  livekitApiSecret: string;
  room: string;
  simPlayers: number;
  deviceCodeTtlS: number;
  corsOrigins: string[];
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

/** Every setting comes from the environment so tests can run a second stack beside a dev one. */
export function loadConfig(): DevConfig {
  const host = envText('BRAKMOOR_HOST', '127.0.0.1');
  const port = envInt('BRAKMOOR_PORT', 8080);
  const ownBase = `http://${host}:${port}`;
  return {
    host,
    port,
    dataDir: path.resolve(envText('BRAKMOOR_DATA_DIR', path.join(devstackDir, '.data'))),
    webDist: path.resolve(
      envText('BRAKMOOR_WEB_DIST', path.join(devstackDir, '..', 'web', 'dist')),
    ),
    siteBaseUrl: envText('BRAKMOOR_SITE_BASE_URL', ownBase).replace(/\/+$/, ''),
    livekitUrl: envText('LIVEKIT_URL', 'ws://127.0.0.1:7880'),
    livekitApiKey: envText('LIVEKIT_API_KEY', 'devkey'),
    livekitApiSecret: envText('LIVEKIT_API_SECRET', 'secret'),
    room: envText('BRAKMOOR_ROOM', 'brakmoor-dev'),
    simPlayers: envInt('BRAKMOOR_SIM_PLAYERS', 6),
    deviceCodeTtlS: envInt('BRAKMOOR_DEVICE_CODE_TTL_S', 600),
    corsOrigins: envText(
      'BRAKMOOR_CORS_ORIGINS',
      [
        'brakmoor://localhost',
        `http://127.0.0.1:${port}`,
        `http://localhost:${port}`,
        'http://127.0.0.1:5173',
        'http://localhost:5173',
      ].join(','),
    )
      .split(',')
      .map((origin) => origin.trim())
      .filter((origin) => origin !== ''),
  };
}

export const devstackRoot = devstackDir;
