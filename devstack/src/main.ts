import type { AddressInfo } from 'node:net';
import type { App } from './app.js';
import { Clock } from './clock.js';
import { loadConfig } from './config.js';
import { RateLimiter } from './http/rateLimit.js';
import { createHttpServer } from './server.js';
import { Accounts } from './store/accounts.js';
import { ClientTokens } from './store/clientTokens.js';
import { openDatabase } from './store/db.js';
import { DeviceCodes } from './store/deviceCodes.js';
import { liveKitRoomAdmin } from './voice/roomAdmin.js';
import { StreamHub } from './world/streamHub.js';
import { World } from './world/world.js';

const frameIntervalMs = 100;
// Comments well inside common 30-60 s idle time-outs; tests shorten it.
const keepAliveMs = Number(process.env.BRAKMOOR_KEEPALIVE_MS) || 15_000;

function main(): void {
  const config = loadConfig();
  const clock = new Clock();
  const tokenLifetimeMs = config.clientTokenLifetimeS * 1000;
  const db = openDatabase(config.dataDir, {
    clientTokenLifetimeMs: tokenLifetimeMs,
    nowMs: clock.nowMs(),
  });
  const { rateLimits } = config;
  const app: App = {
    config,
    clock,
    accounts: new Accounts(db),
    tokens: new ClientTokens(db, tokenLifetimeMs),
    codes: new DeviceCodes(db),
    world: new World(config.simPlayers),
    hub: new StreamHub(),
    voiceRoom: liveKitRoomAdmin(config),
    limits: {
      deviceCode: new RateLimiter(rateLimits.deviceCode),
      devicePoll: new RateLimiter(rateLimits.devicePoll),
      tokenUse: new RateLimiter(rateLimits.tokenUse),
      link: new RateLimiter(rateLimits.link),
    },
  };

  let last = performance.now();
  const ticker = setInterval(() => {
    const now = performance.now();
    // A stalled event loop must not make players jump across the map.
    app.world.tick(Math.min((now - last) / 1000, 0.5));
    last = now;
    app.hub.broadcast(app.world.frame());
  }, frameIntervalMs);
  const keepAlive = setInterval(() => app.hub.keepAlive(), keepAliveMs);

  const server = createHttpServer(app);
  server.listen(config.port, config.host, () => {
    const { port } = server.address() as AddressInfo;
    const base = `http://${config.host}:${port}`;
    console.log(`dev backend listening on ${base}`);
    console.log(`world map: ${base}/map · approval page: ${config.siteBaseUrl}/link`);
  });

  const stop = () => {
    clearInterval(ticker);
    clearInterval(keepAlive);
    app.hub.closeAll();
    server.close(() => {
      db.close();
      process.exit(0);
    });
    server.closeAllConnections();
  };
  process.once('SIGINT', stop);
  process.once('SIGTERM', stop);
}

main();
