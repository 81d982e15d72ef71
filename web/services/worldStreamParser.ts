/**
 * The event-stream line parser and dispatch of the world stream, free of I/O.
 *
 * Only the line feed ends a line. A trailing carriage return is no part of a line, so a line
 * holding only "\r" is empty and servers that end their lines with CRLF work.
 *
 * Lines are cut from the raw bytes (a line feed byte never occurs inside a multi-byte UTF-8
 * character), so every byte is looked at once however the stream is chunked. A line longer than
 * `MAX_LINE_BYTES` is dropped together with the event it belongs to, and parsing resumes after
 * its line feed: the parser never holds more than that limit plus the chunk being read.
 */
import type { WorldFrame } from './world';
import { validPlayers } from './worldEntries';

/** Event names that carry a world frame; every other name (such as "ping") drops its event. */
export const WORLD_EVENT_NAMES: ReadonlySet<string> = new Set(['pos', 'snapshot', 'message']);
/** The longest line kept, in bytes without its line feed (1 MiB). */
export const MAX_LINE_BYTES = 1024 * 1024;
const DEFAULT_EVENT = 'message';
const LINE_FEED = 0x0a;
const BYTE_ORDER_MARK = '\ufeff';

/**
 * The line layer: splits raw bytes into lines and collects each event's name and data lines.
 * `onEvent` receives every event that has data, with its data lines joined by line feeds.
 */
export class EventStreamParser {
  private readonly decoder = new TextDecoder('utf-8', { ignoreBOM: true });
  private readonly encoder = new TextEncoder();
  /** The pieces of the unfinished last line, copied out of their chunks. */
  private pending: Uint8Array[] = [];
  private pendingBytes = 0;
  /** The current line passed the limit: everything up to its line feed is skipped. */
  private skipping = false;
  private firstLine = true;
  private eventName = DEFAULT_EVENT;
  private dataLines: string[] = [];

  constructor(private readonly onEvent: (name: string, data: string) => void) {}

  /** Bytes of the unfinished line held between chunks (at most `MAX_LINE_BYTES`). */
  get bufferedBytes(): number {
    return this.pendingBytes;
  }

  /** Feeds raw bytes; a character split across two chunks is decoded whole. */
  pushBytes(chunk: Uint8Array): void {
    let start = 0;
    let end = chunk.indexOf(LINE_FEED, start);
    while (end !== -1) {
      this.endLine(chunk.subarray(start, end));
      start = end + 1;
      end = chunk.indexOf(LINE_FEED, start);
    }
    if (start < chunk.length) this.keep(chunk.subarray(start));
  }

  /** Feeds text, as if its UTF-8 bytes had arrived. */
  pushText(text: string): void {
    this.pushBytes(this.encoder.encode(text));
  }

  /** Parses one complete line (without its line feed). */
  feedLine(rawLine: string): void {
    const line = rawLine.endsWith('\r') ? rawLine.slice(0, -1) : rawLine;
    if (line === '') {
      this.dispatch();
    } else if (line.charCodeAt(0) === 58 /* ':' */) {
      // comment
    } else if (line.startsWith('event:')) {
      this.eventName = line.slice(6).trim();
    } else if (line.startsWith('data:')) {
      this.dataLines.push(line.slice(5).trimStart());
    }
    // every other line ("id:", "retry:", anything else) is ignored
  }

  /** Holds the start of a line whose line feed has not arrived yet. */
  private keep(piece: Uint8Array): void {
    if (this.skipping) return;
    if (this.pendingBytes + piece.length > MAX_LINE_BYTES) {
      this.dropLine();
      return;
    }
    // a copy: the reader may hand the same buffer back filled with the next chunk
    this.pending.push(piece.slice());
    this.pendingBytes += piece.length;
  }

  /** A line feed arrived: `tail` is the rest of the current line. */
  private endLine(tail: Uint8Array): void {
    if (this.skipping) {
      this.skipping = false;
      return;
    }
    if (this.pendingBytes + tail.length > MAX_LINE_BYTES) {
      this.dropLine();
      this.skipping = false;
      return;
    }
    const bytes = this.pending.length === 0 ? tail : this.joinPending(tail);
    let line = this.decoder.decode(bytes);
    if (this.firstLine) {
      this.firstLine = false;
      if (line.startsWith(BYTE_ORDER_MARK)) line = line.slice(1);
    }
    this.feedLine(line);
  }

  private joinPending(tail: Uint8Array): Uint8Array {
    const bytes = new Uint8Array(this.pendingBytes + tail.length);
    let at = 0;
    for (const piece of this.pending) {
      bytes.set(piece, at);
      at += piece.length;
    }
    bytes.set(tail, at);
    this.pending = [];
    this.pendingBytes = 0;
    return bytes;
  }

  /** An over-long line: it and the event it belongs to are gone; resync at the next line feed. */
  private dropLine(): void {
    this.pending = [];
    this.pendingBytes = 0;
    this.skipping = true;
    this.firstLine = false;
    this.dataLines = [];
    this.eventName = DEFAULT_EVENT;
  }

  private dispatch(): void {
    const lines = this.dataLines;
    if (lines.length === 0) return; // the event name stays for the next event
    const data = lines.length === 1 ? lines[0]! : lines.join('\n');
    this.dataLines = [];
    const name = this.eventName;
    this.eventName = DEFAULT_EVENT;
    this.onEvent(name, data);
  }
}

/**
 * The frame of one event: parsed JSON with a `players` list under an accepted name, else null.
 * Entries that are not usable players are left out; the rest of the frame, including members
 * this client does not read, is handed on.
 */
export function worldFrameOf(name: string, data: string): WorldFrame | null {
  if (!WORLD_EVENT_NAMES.has(name)) return null;
  let value: unknown;
  try {
    value = JSON.parse(data);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const players = (value as { players?: unknown }).players;
  if (!Array.isArray(players)) return null;
  return { ...(value as object), players: validPlayers(players) };
}

/** The world stream's parser: accepted frames go to `onFrame`, in stream order. */
export class WorldStreamParser extends EventStreamParser {
  /** Errors raised by `onFrame` are swallowed; the stream goes on with the next line. */
  constructor(onFrame: (frame: WorldFrame) => void) {
    super((name, data) => {
      const frame = worldFrameOf(name, data);
      if (frame === null) return;
      try {
        onFrame(frame);
      } catch {
        // an error inside the owner's handler does not break the stream
      }
    });
  }
}
