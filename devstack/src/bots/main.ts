// Gives every simulated player of the dev backend a voice: each joins the voice room with its
// Steam id as identity and its name, and publishes its own sound. Follows the backend's player
// list, so players added or removed through the control API come and go in the room too.
import { dispose } from '@livekit/rtc-node';
import { loadConfig } from '../config.js';
import { mintRoomToken } from '../voice/routes.js';
import { rosterEntry, rosterIndex } from '../world/roster.js';
import { Bot } from './bot.js';
import { botClip, type BotAudioMode } from './clip.js';

interface ControlState {
  room: string;
  livekit_url: string;
  players: { steam_id: string; name: string; kind: string }[];
}

const config = loadConfig();
const backend = `http://${config.host}:${config.port}`;
const mode: BotAudioMode = process.env.BRAKMOOR_BOT_AUDIO === 'tone' ? 'tone' : 'speech';
const bots = new Map<string, Bot>();
const starting = new Set<string>();
let stopping = false;

async function fetchState(): Promise<ControlState | undefined> {
  try {
    const res = await fetch(`${backend}/control/state`);
    return res.ok ? ((await res.json()) as ControlState) : undefined;
  } catch {
    return undefined;
  }
}

async function startBot(state: ControlState, player: { steam_id: string; name: string }) {
  const index = rosterIndex(player.steam_id) ?? 0;
  const bot = new Bot(player.steam_id, botClip(rosterEntry(index), mode));
  starting.add(player.steam_id);
  try {
    const token = await mintRoomToken(
      { ...config, room: state.room },
      player.steam_id,
      player.name,
    );
    await bot.start(state.livekit_url, token, () => bots.delete(player.steam_id));
    bots.set(player.steam_id, bot);
    console.log(`bot ${player.name} (${player.steam_id}) is talking in ${state.room}`);
  } catch (err) {
    // LiveKit may not be up yet; the next round tries again.
    console.warn(`bot ${player.name} could not join: ${(err as Error).message}`);
    await bot.stop();
  } finally {
    starting.delete(player.steam_id);
  }
}

async function reconcile(): Promise<void> {
  const state = await fetchState();
  if (!state || stopping) return;
  const sims = state.players.filter((p) => p.kind === 'sim');
  const wanted = new Set(sims.map((p) => p.steam_id));
  for (const [id, bot] of bots) {
    if (wanted.has(id)) continue;
    bots.delete(id);
    await bot.stop();
    console.log(`bot ${id} left`);
  }
  const missing = sims.filter((p) => !bots.has(p.steam_id) && !starting.has(p.steam_id));
  await Promise.all(missing.map((p) => startBot(state, p)));
}

async function loop(): Promise<void> {
  while (!stopping) {
    await reconcile();
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }
}

async function shutdown(): Promise<void> {
  if (stopping) return;
  stopping = true;
  await Promise.all([...bots.values()].map((bot) => bot.stop()));
  bots.clear();
  await dispose();
  process.exit(0);
}

process.once('SIGINT', () => void shutdown());
process.once('SIGTERM', () => void shutdown());
console.log(`bots follow ${backend} (${mode} mode)`);
void loop();
