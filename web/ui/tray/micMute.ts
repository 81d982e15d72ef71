import type { TalkMode } from '../../services/settings';
import type { bindPushToTalk } from '../ptt';
import type { CreateVoiceSession, VoiceSessionApi } from '../voice';
import { MutedVoiceState } from './mutedVoiceState';

type BindPushToTalk = typeof bindPushToTalk;

/** A session that keeps its microphone closed while the tray mute is on. */
interface MuteAwareSession {
  applyMute(muted: boolean): void;
}

/**
 * The tray's microphone mute. While it is on, every voice session keeps its microphone closed:
 * voice activation is paused (the session runs as push-to-talk underneath) and push-to-talk
 * presses, from the key or the talk button, are ignored. Turning it off gives the session back
 * the talk mode the settings ask for.
 */
export class MicMute {
  #muted = false;
  readonly #sessions = new Set<MuteAwareSession>();

  get muted(): boolean {
    return this.#muted;
  }

  set(muted: boolean): void {
    if (muted === this.#muted) return;
    this.#muted = muted;
    for (const session of this.#sessions) session.applyMute(muted);
  }

  /** Sessions made through the result obey the mute for their whole life. */
  wrapSessions(create: CreateVoiceSession): CreateVoiceSession {
    return async (onStatus) => this.#watch(await create(onStatus));
  }

  /** A push-to-talk binding whose presses are dropped while muted (releases always pass). */
  gateBinding(bind: BindPushToTalk): BindPushToTalk {
    return (shortcut, handlers) =>
      bind(shortcut, {
        onDown: () => {
          if (!this.#muted) handlers.onDown();
        },
        onUp: () => handlers.onUp(),
      });
  }

  #watch(inner: VoiceSessionApi): VoiceSessionApi {
    let wanted: TalkMode = 'ptt';
    const mode = (): TalkMode => (this.#muted ? 'ptt' : wanted);
    const state = new MutedVoiceState(inner.state, () => this.#muted);
    const control: MuteAwareSession = {
      applyMute: (muted) => {
        // Push-to-talk mode closes the microphone and forgets a held key.
        inner.setTalkMode(muted ? 'ptt' : wanted);
        state.changed();
      },
    };
    this.#sessions.add(control);
    const overrides: Partial<VoiceSessionApi> = {
      connect: (url, token, steamId, options) => {
        wanted = options.talkMode ?? 'ptt';
        return inner.connect(url, token, steamId, { ...options, talkMode: mode() });
      },
      setTalkMode: (next) => {
        wanted = next;
        inner.setTalkMode(mode());
      },
      setPttHeld: (held) => inner.setPttHeld(held && !this.#muted),
      state,
      disconnect: () => {
        this.#sessions.delete(control);
        return inner.disconnect();
      },
    };
    // Everything else goes to the session itself, bound to it (it keeps private fields).
    return new Proxy(inner, {
      get(target, key) {
        if (Object.hasOwn(overrides, key)) return overrides[key as keyof VoiceSessionApi];
        const value: unknown = Reflect.get(target, key, target);
        return typeof value === 'function' ? (value as () => unknown).bind(target) : value;
      },
    });
  }
}
