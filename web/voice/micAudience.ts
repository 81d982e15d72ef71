import type { WorldPosition } from '../services/world';
import { InterestSet } from './interest';
import { SubscriptionPermissions, type PermissionTarget } from './subscriptionPermissions';
import { DEFAULT_WHISPER_RANGE_M, whisperRadii, type TalkRange } from './whisperRange';

/**
 * Who may receive the microphone, as the voice server is told: the interest set for normal
 * speech, the players within the whisper range while whispering. Narrowing to the whisper range
 * is sent at once; widening back is the caller's decision, made only once the microphone is
 * closed (see `TalkRangeControl`), so nothing said in a whisper reaches the wider set.
 */
export class MicAudience {
  private readonly whisper: InterestSet;
  private readonly permissions: SubscriptionPermissions;
  private interest: ReadonlySet<string> = new Set();
  private current: TalkRange = 'normal';

  constructor(target: () => PermissionTarget) {
    const { enterM, exitM } = whisperRadii(DEFAULT_WHISPER_RANGE_M);
    this.whisper = new InterestSet(enterM, exitM);
    this.permissions = new SubscriptionPermissions(target);
  }

  get range(): TalkRange {
    return this.current;
  }

  /** The players the microphone may reach now. */
  get allowed(): ReadonlySet<string> {
    return this.current === 'whisper' ? this.whisper.members : this.interest;
  }

  /** Players within the whisper range, whether or not a whisper is on. */
  get whisperListeners(): ReadonlySet<string> {
    return this.whisper.members;
  }

  /** The whisper range in metres (3..30); takes effect with the next world frame. */
  setWhisperRange(rangeM: number): void {
    const { enterM, exitM } = whisperRadii(rangeM);
    this.whisper.enterM = enterM;
    this.whisper.exitM = exitM;
  }

  /** One world frame: both sets follow it, and the server hears of a change at once. */
  update(
    local: WorldPosition | null,
    others: ReadonlyMap<string, WorldPosition>,
    interest: ReadonlySet<string>,
  ): void {
    this.interest = interest;
    this.whisper.update(local, others);
    this.permissions.apply(this.allowed);
  }

  /** Switches the range and tells the server at once (when it changes what it allows). */
  setRange(range: TalkRange): void {
    this.current = range;
    this.permissions.apply(this.allowed);
  }

  /** Right after joining, before publishing: the server is told even if nothing changed. */
  joined(interest: ReadonlySet<string>): void {
    this.interest = interest;
    this.permissions.send(this.allowed);
  }

  /** A new connection: nobody is anywhere yet. */
  clear(): void {
    this.whisper.clear();
    this.interest = new Set();
  }
}
