/**
 * The world stream parser as it was before it cut lines from bytes: it appends every decoded
 * chunk to one text buffer and searches that buffer from its start for line feeds, so a long
 * line costs time quadratic in its length. Kept only as the benches' anchor.
 */
import type { WorldFrame } from '../../services/world';

/** Event names that carry a world frame; every other name (such as "ping") drops its event. */
const WORLD_EVENT_NAMES: ReadonlySet<string> = new Set(['pos', 'snapshot', 'message']);
const DEFAULT_EVENT = 'message';

/**
 * The line layer: splits decoded text into lines and collects each event's name and data lines.
 * `onEvent` receives every event that has data, with its data lines joined by line feeds.
 */
class EventStreamParser {
  private readonly decoder = new TextDecoder('utf-8');
  /** The unfinished last line. */
  private buffer = '';
  private eventName = DEFAULT_EVENT;
  private dataLines: string[] = [];

  constructor(private readonly onEvent: (name: string, data: string) => void) {}

  /** Feeds raw bytes; a character split across two chunks is decoded whole. */
  pushBytes(chunk: Uint8Array): void {
    this.pushText(this.decoder.decode(chunk, { stream: true }));
  }

  /** Feeds decoded text; every complete line is parsed, the unfinished rest is kept. */
  pushText(text: string): void {
    const buf = this.buffer === '' ? text : this.buffer + text;
    let start = 0;
    let end = buf.indexOf('\n');
    while (end !== -1) {
      this.feedLine(buf.slice(start, end));
      start = end + 1;
      end = buf.indexOf('\n', start);
    }
    this.buffer = start === 0 ? buf : buf.slice(start);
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

  private dispatch(): void {
    const lines = this.dataLines;
    if (lines.length === 0) return; // the event name stays for the next event
    const data = lines.length === 1 ? lines[0] : lines.join('\n');
    this.dataLines = [];
    const name = this.eventName;
    this.eventName = DEFAULT_EVENT;
    this.onEvent(name, data!);
  }
}

/**
 * The frame of one event: parsed JSON with a `players` list under an accepted name, else null.
 * The entries are not looked at; the parsed object is handed on unchanged.
 */
function worldFrameOf(name: string, data: string): WorldFrame | null {
  if (!WORLD_EVENT_NAMES.has(name)) return null;
  let value: unknown;
  try {
    value = JSON.parse(data);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  return Array.isArray((value as { players?: unknown }).players) ? (value as WorldFrame) : null;
}

/** The world stream's parser: accepted frames go to `onFrame`, in stream order. */
export class RescanWorldStreamParser extends EventStreamParser {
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
