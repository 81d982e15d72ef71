import { isDesktopHost } from '../../host/detect';
import { errorText } from '../../services/errors';
import { DebugDetails, SpeakerButton } from '../debug';
import { displayName } from '../format';
import { formatShortcut } from '../ptt';
import type { Shell } from '../shell';
import { ConnectionNotices } from './ConnectionNotices';
import { NearbyList } from './NearbyList';
import { hearersText, whisperText } from './presence';
import { TalkButton } from './TalkButton';
import { TalkingBadge } from './TalkingBadge';

/** The signed-in player's card: voice buttons, talk button, nearby players. */
export function UserCard(props: { shell: Shell }) {
  const { settings, user, voice, speaker } = props.shell;
  const { voiceConnected: connected, error } = voice;
  const debug = settings.debug;
  if (!user) return null;
  return (
    <section className="card">
      <h2 className="user-name">
        <TalkingBadge talking={voice.micOpen} />
        <bdi>{displayName(user)}</bdi>
      </h2>
      {debug && (
        <p className="mono muted">
          <bdi>{user.steam_id}</bdi>
        </p>
      )}
      <div className="row">
        <VoiceButton voice={voice} />
        <TalkButton
          talkMode={settings.talkMode}
          shortcut={settings.pttShortcut}
          connected={connected}
          talking={voice.talking}
          onHold={(held) => void voice.holdToTalk(held)}
        />
        <WhisperButton shell={props.shell} />
        {debug && (
          <SpeakerButton on={speaker.speakerOn} onToggle={() => void speaker.toggleSpeaker()} />
        )}
        <button type="button" className="ghost" onClick={() => void props.shell.logout()}>
          Abmelden
        </button>
      </div>
      {connected && <HearersLine voice={voice} />}
      {connected && !debug && <p className="muted audio-mode-hint">{connectedHint(props.shell)}</p>}
      <ConnectionNotices shell={props.shell} />
      {voice.connectFailed && <ConnectFailed voice={voice} />}
      {error && !debug && <p className="error">{error}</p>}
      {connected && (
        <NearbyList
          players={voice.nearby}
          settings={settings}
          onVolume={props.shell.changePlayerVolume}
          onToggleMute={props.shell.togglePlayerMute}
        />
      )}
      {debug && (
        <DebugDetails
          connected={connected}
          spatial3d={settings.spatial3d}
          speakerText={speaker.speakerText}
          statusText={voice.statusText}
          error={error}
          remoteLevels={props.shell.remoteLevels}
          onOpenSettings={() => props.shell.setSettingsOpen(true)}
        />
      )}
    </section>
  );
}

/** "Voice verbinden", or "Voice trennen" while connected or rejoining. */
function VoiceButton(props: { voice: Shell['voice'] }) {
  const { voiceConnected, linkLost, mediaLost, busy } = props.voice;
  if (voiceConnected || linkLost || mediaLost) {
    return (
      <button
        type="button"
        className="ghost"
        disabled={busy}
        onClick={() => void props.voice.disconnectVoice()}
      >
        Voice trennen
      </button>
    );
  }
  return (
    <button type="button" disabled={busy} onClick={() => void props.voice.connectVoice()}>
      {busy ? 'Verbinde…' : 'Voice verbinden'}
    </button>
  );
}

/** Who hears the local player now; a live region, so screen readers hear it change. */
function HearersLine(props: { voice: Shell['voice'] }) {
  const { whispering, whisperHearers, hearers, micResting } = props.voice;
  return (
    <p className={whispering ? 'hearers whispering' : 'hearers'} role="status">
      {whispering ? whisperText(whisperHearers) : hearersText(hearers, micResting)}
    </p>
  );
}

/** The whisper toggle: while it is on, every way of talking reaches only the whisper range. */
function WhisperButton(props: { shell: Shell }) {
  const { whisperOn, setWhisperOn } = props.shell.whisper;
  return (
    <button
      type="button"
      className={whisperOn ? 'ptt-on' : 'ghost'}
      aria-pressed={whisperOn}
      disabled={!props.shell.voice.voiceConnected}
      title={`Nur Spieler bis ${props.shell.settings.whisperRangeM} m hören dich`}
      onClick={() => setWhisperOn(!whisperOn)}
    >
      Flüstern
    </button>
  );
}

/**
 * A failed "Voice verbinden", in German whatever the failure said: the voice server, or, when it
 * let the client in, the media path to it. With a second try.
 */
function ConnectFailed(props: { voice: Shell['voice'] }) {
  return (
    <div className="connect-failed" role="alert">
      <p className="error">{errorText(props.voice.connectNotice)}</p>
      <button
        type="button"
        disabled={props.voice.busy}
        onClick={() => void props.voice.connectVoice()}
      >
        Erneut versuchen
      </button>
    </div>
  );
}

function connectedHint(shell: Shell): string {
  const { talkMode, pttShortcut } = shell.settings;
  if (talkMode === 'vad') return 'Verbunden · Voice Activation (Schwelle in Einstellungen)';
  const inGame = isDesktopHost() ? ' (funktioniert im Spiel)' : '';
  return `Verbunden · ${formatShortcut(pttShortcut)} halten zum Sprechen${inGame}`;
}
