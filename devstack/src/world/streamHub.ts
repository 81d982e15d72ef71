import type { ServerResponse } from 'node:http';
import type { WorldFrame } from './types.js';

interface Subscriber {
  res: ServerResponse;
  steamId: string;
  // A slow reader misses frames rather than piling them up: each frame is complete anyway.
  congested: boolean;
}

/** The open world streams; every tick each gets the same frame as a "pos" event. */
export class StreamHub {
  private readonly subscribers = new Set<Subscriber>();

  open(res: ServerResponse, steamId: string, snapshot: WorldFrame, onClose: () => void): void {
    res.writeHead(200, {
      'Content-Type': 'text/event-stream; charset=utf-8',
      'Cache-Control': 'no-store',
      Connection: 'keep-alive',
      'X-Accel-Buffering': 'no',
    });
    const sub: Subscriber = { res, steamId, congested: false };
    this.subscribers.add(sub);
    res.on('drain', () => (sub.congested = false));
    res.on('close', () => {
      this.subscribers.delete(sub);
      onClose();
    });
    this.write(sub, eventText('snapshot', snapshot));
  }

  broadcast(frame: WorldFrame): void {
    if (this.subscribers.size === 0) return;
    const text = eventText('pos', frame);
    for (const sub of this.subscribers) this.write(sub, text);
  }

  /** Comment lines keep proxies and idle-timeouts from closing a quiet connection. */
  keepAlive(): void {
    for (const sub of this.subscribers) this.write(sub, ': keep-alive\n\n');
  }

  count(): number {
    return this.subscribers.size;
  }

  closeAll(): void {
    for (const sub of this.subscribers) sub.res.destroy();
    this.subscribers.clear();
  }

  /** Ends every stream of one account (its tokens were revoked). */
  closeFor(steamId: string): void {
    for (const sub of this.subscribers) if (sub.steamId === steamId) sub.res.destroy();
  }

  private write(sub: Subscriber, text: string): void {
    if (sub.congested) return;
    if (!sub.res.write(text)) sub.congested = true;
  }
}

function eventText(name: string, frame: WorldFrame): string {
  return `event: ${name}\ndata: ${JSON.stringify(frame)}\n\n`;
}
