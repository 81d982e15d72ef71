/** What the bot supervisor tells a bot process. */
export type ToWorker =
  | {
      kind: 'join';
      steamId: string;
      name: string;
      url: string;
      room: string;
      listeners: string[];
      silent: boolean;
    }
  | { kind: 'leave'; steamId: string }
  /** The server has not listed the bot with its voice for a while: replace its visit. */
  | { kind: 'rejoin'; steamId: string }
  | { kind: 'allow'; steamId: string; listeners: string[] };

/** What a bot process reports back. */
export type FromWorker =
  | { kind: 'joined'; steamId: string; ms: number }
  | { kind: 'left'; steamId: string }
  | { kind: 'failed'; steamId: string; error: string; retryInS: number }
  | { kind: 'rejoining'; steamId: string; retryInS: number };
