import { errorText } from '../../services/errors';
import type { Shell } from '../shell';
import { DEVICE_TEXTS, type DeviceRole } from '../shell';

const ROLES: DeviceRole[] = ['microphone', 'output'];

/** What is wrong with the connections right now, and what the client does about it. */
export function ConnectionNotices(props: { shell: Shell }) {
  const { voice, worldStale, devices } = props.shell;
  const showDevices = voice.voiceConnected || voice.linkLost || voice.mediaLost;
  return (
    <>
      {voice.linkLost && (
        <p className="notice link-lost" role="status">
          {errorText('LINK_LOST')}
        </p>
      )}
      {voice.mediaLost && (
        <p className="notice link-lost media-lost" role="status">
          {errorText('MEDIA_LOST')}
        </p>
      )}
      {voice.voiceConnected && voice.levelStalled && (
        <p className="notice level-stalled" role="status">
          {errorText('LEVEL_STALLED')}
        </p>
      )}
      {worldStale && (
        <p className="notice world-stale" role="status">
          {errorText('WORLD_STALE')}
        </p>
      )}
      {showDevices &&
        ROLES.map((role) => {
          const state = devices.notices[role];
          if (!state) return null;
          return (
            <p key={role} className="notice device-notice" role="status">
              {DEVICE_TEXTS[role][state]}
              {state === 'back' && (
                <button type="button" className="ghost" onClick={() => devices.reuse(role)}>
                  Verwenden
                </button>
              )}
            </p>
          );
        })}
    </>
  );
}
