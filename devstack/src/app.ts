import type { DevConfig } from './config.js';
import type { Clock } from './clock.js';
import type { Accounts } from './store/accounts.js';
import type { ClientTokens } from './store/clientTokens.js';
import type { DeviceCodes } from './store/deviceCodes.js';
import type { StreamHub } from './world/streamHub.js';
import type { World } from './world/world.js';

/** Everything the request handlers share. */
export interface App {
  config: DevConfig;
  clock: Clock;
  accounts: Accounts;
  tokens: ClientTokens;
  codes: DeviceCodes;
  world: World;
  hub: StreamHub;
}
