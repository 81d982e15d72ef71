import type { DevConfig } from './config.js';
import type { Clock } from './clock.js';
import type { RateLimiter } from './http/rateLimit.js';
import type { Accounts } from './store/accounts.js';
import type { ClientTokens } from './store/clientTokens.js';
import type { DeviceCodes } from './store/deviceCodes.js';
import type { VoiceRoomAdmin } from './voice/roomAdmin.js';
import type { StreamHub } from './world/streamHub.js';
import type { World } from './world/world.js';

export interface RateLimiters {
  deviceCode: RateLimiter;
  devicePoll: RateLimiter;
  tokenUse: RateLimiter;
  link: RateLimiter;
}

/** Everything the request handlers share. */
export interface App {
  config: DevConfig;
  clock: Clock;
  accounts: Accounts;
  tokens: ClientTokens;
  codes: DeviceCodes;
  world: World;
  hub: StreamHub;
  voiceRoom: VoiceRoomAdmin;
  limits: RateLimiters;
}
