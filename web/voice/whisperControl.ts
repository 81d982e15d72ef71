import type { TalkRange } from './whisperRange';

/** What the whisper needs of talk control: the push-to-talk hold and the gate itself. */
export interface RangeTalk {
  setPttHeld(held: boolean): Promise<void>;
  setTalking(on: boolean): Promise<void>;
}

/** What the whisper needs of the microphone's audience. */
export interface RangeAudience {
  readonly range: TalkRange;
  setRange(range: TalkRange): void;
  setWhisperRange(rangeM: number): void;
}

/**
 * The talk range: a whisper (toggle on, or the whisper key held) reaches only the players within
 * the whisper range, normal speech the interest set. The order is what keeps a whisper a whisper:
 * the narrower audience is sent to the voice server before anything opens the microphone, and on
 * leaving, the microphone is closed before the wider audience is allowed, and opened again only
 * after that, so nothing said in a whisper reaches the wider set, however the keys overlap.
 */
export class WhisperControl {
  private normalKey = false;
  private whisperKey = false;
  private toggle = false;
  /** Range changes run one after the other: a leave must not overtake an earlier one. */
  private queue: Promise<void> = Promise.resolve();

  constructor(
    private readonly talk: RangeTalk,
    private readonly audience: RangeAudience,
    private readonly published: (whispering: boolean) => void,
  ) {}

  /** True while speech reaches only the whisper range. */
  get whispering(): boolean {
    return this.whisperKey || this.toggle;
  }
  get toggledOn(): boolean {
    return this.toggle;
  }
  /** Either key holds the microphone open. */
  get keyHeld(): boolean {
    return this.normalKey || this.whisperKey;
  }

  /** A new connection: starts in whisper when the toggle was on, before anything is published. */
  configure(choices: { whisper: boolean; whisperRangeM: number }): void {
    this.normalKey = false;
    this.whisperKey = false;
    this.toggle = choices.whisper;
    this.audience.setWhisperRange(choices.whisperRangeM);
    this.narrowIfWhispering();
  }

  /** The push-to-talk key (or the talk button). */
  setNormalKey(held: boolean): Promise<void> {
    return this.change(() => (this.normalKey = held));
  }

  /** The whisper key: held, it opens the microphone for the whisper range alone. */
  setWhisperKey(held: boolean): Promise<void> {
    return this.change(() => (this.whisperKey = held));
  }

  /** The toggle on the main screen: every way of talking whispers while it is on. */
  setWhisperOn(on: boolean): Promise<void> {
    return this.change(() => (this.toggle = on));
  }

  setWhisperRange(rangeM: number): void {
    this.audience.setWhisperRange(rangeM);
  }

  /** Talk control forgot the push-to-talk key (a settings change closed the gate). */
  forgetNormalKey(): void {
    this.normalKey = false;
  }

  private change(apply: () => void): Promise<void> {
    apply();
    // Narrowing never waits behind anything: the server hears of it before the gate moves.
    this.narrowIfWhispering();
    const run = this.queue.then(() => this.settle());
    this.queue = run.catch(() => undefined);
    return run;
  }

  private narrowIfWhispering(): void {
    if (this.whispering) this.audience.setRange('whisper');
    this.published(this.whispering);
  }

  private async settle(): Promise<void> {
    if (!this.whispering && this.audience.range === 'whisper') {
      // Leaving a whisper: closed first. Should closing fail, the whisper range stays.
      await this.talk.setTalking(false);
      // A whisper begun meanwhile keeps the narrow set.
      if (!this.whispering) this.audience.setRange('normal');
    }
    await this.talk.setPttHeld(this.keyHeld);
  }
}
