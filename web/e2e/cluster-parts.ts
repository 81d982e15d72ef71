import net from 'node:net';
import { setTimeout as delay } from 'node:timers/promises';
import { livekitConfig } from './livekit-config';
import { PartGroup, answers, livekitPort } from './part-group';
import { adminToken } from './ui-stack';

/**
 * The local stack with LiveKit as a cluster, started part by part as `devstack/up.sh --cluster`
 * does (Redis, two nodes, the signal front on the default LiveKit port, backend, bots), so a
 * test can kill or stop one part while the client runs.
 */
export const redisPort = 6379;
export const nodePorts = [7890, 7900] as const;

export type ClusterPart = 'redis' | 'node-0' | 'node-1' | 'front' | 'backend' | 'bots';

export class ClusterParts extends PartGroup<ClusterPart> {
  /** Redis keeps its data across a stop in the data folder, as a production one must. */
  async startRedis(): Promise<void> {
    this.run('redis', 'redis-server', [
      '--port',
      String(redisPort),
      '--bind',
      '127.0.0.1',
      '--dir',
      this.dataDir,
      '--appendonly',
      'yes',
    ]);
    await listening(redisPort);
  }

  startNode(index: 0 | 1): Promise<void> {
    const port = nodePorts[index];
    return this.runLivekit(`node-${index}`, port, livekitConfig(port, 'info', true, redisPort));
  }

  async startFront(): Promise<void> {
    const nodes = nodePorts.map((port) => `127.0.0.1:${port}`);
    this.run('front', 'node', [
      '--import',
      'tsx',
      'src/cluster/main.ts',
      String(livekitPort),
      ...nodes,
    ]);
    await answers(`http://127.0.0.1:${livekitPort}/`);
  }

  startBackend(): Promise<void> {
    return this.runBackend('backend');
  }

  startBots(): Promise<void> {
    return this.runBots('bots');
  }

  async startAll(): Promise<void> {
    await this.startRedis();
    await this.startNode(0);
    await this.startNode(1);
    await this.startFront();
    await this.startBackend();
    await this.startBots();
  }

  /** Starts whichever part is not running, so every test begins with the whole cluster. */
  async ensureAll(): Promise<void> {
    if (!this.running('redis')) await this.startRedis();
    for (const index of [0, 1] as const) {
      if (!this.running(`node-${index}`)) await this.startNode(index);
    }
    if (!this.running('front')) await this.startFront();
    if (!this.running('backend')) await this.startBackend();
    if (!this.running('bots')) await this.startBots();
  }

  async stopAll(): Promise<void> {
    await this.stop('bots');
    await this.stop('backend');
    await this.stop('front');
    await this.stop('node-0', 'SIGKILL');
    await this.stop('node-1', 'SIGKILL');
    await this.stop('redis');
  }
}

/**
 * The nodes whose own room list holds `room` with participants (more than one: a split room), or
 * with `identity` among them.
 */
export async function nodesHosting(room: string, identity?: string): Promise<(0 | 1)[]> {
  const found: (0 | 1)[] = [];
  for (const index of [0, 1] as const) {
    try {
      const response = await fetch(`http://127.0.0.1:${nodePorts[index]}/debug/rooms`, {
        signal: AbortSignal.timeout(2000),
      });
      const rooms = (await response.json()) as { Name?: string; Participants?: object }[] | null;
      const hosted = (rooms ?? []).find((r) => r.Name === room);
      const present = Object.keys(hosted?.Participants ?? {});
      if (identity ? present.includes(identity) : present.length > 0) found.push(index);
    } catch {
      // a node that is down hosts nothing
    }
  }
  return found;
}

/** The node that hosts `identity` in `room` (or the first with anyone in it), or null. */
export async function hostingNode(room: string, identity?: string): Promise<0 | 1 | null> {
  return (await nodesHosting(room, identity))[0] ?? null;
}

/**
 * Closes the room through the server API (any node; the cluster routes it to its host). Tried
 * again a few times: the cluster may still be settling after a node went (no answer from it).
 */
export async function deleteRoom(room: string, tries = 8): Promise<void> {
  for (let attempt = 1; ; attempt++) {
    const response = await fetch(
      `http://127.0.0.1:${livekitPort}/twirp/livekit.RoomService/DeleteRoom`,
      {
        method: 'POST',
        headers: {
          'Content-Type': 'application/json',
          Authorization: `Bearer ${adminToken(room, { roomCreate: true })}`,
        },
        body: JSON.stringify({ room }),
        signal: AbortSignal.timeout(10000),
      },
    ).catch(() => null);
    if (response?.ok) return;
    const why = response ? `${response.status} ${await response.text()}` : 'no answer';
    if (attempt >= tries) throw new Error(`DeleteRoom: ${why}`);
    await delay(1000);
  }
}

async function listening(port: number, timeoutMs = 30000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (
    !(await new Promise<boolean>((resolve) => {
      const socket = net.connect(port, '127.0.0.1');
      socket.once('connect', () => (socket.destroy(), resolve(true)));
      socket.once('error', () => resolve(false));
    }))
  ) {
    if (Date.now() > deadline) throw new Error(`nothing listens on ${port}`);
    await delay(100);
  }
}
