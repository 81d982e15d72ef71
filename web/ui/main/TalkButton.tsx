import { useEffect, useRef } from 'react';
import type { TalkMode } from '../../services/settings';
import { formatShortcut } from '../ptt';

/**
 * Hold to talk. Releasing or leaving the button always releases, whether or not it was pressed,
 * so a pointer that slips off never leaves the microphone open. Its width is fixed (`talk-button`):
 * a label that changed it on press would push the buttons beside it under the pointer.
 */
export function TalkButton(props: {
  talkMode: TalkMode;
  shortcut: string;
  connected: boolean;
  talking: boolean;
  onHold: (held: boolean) => void;
}) {
  const { talkMode, talking, connected, onHold } = props;
  const ptt = talkMode === 'ptt';
  const buttonRef = useTouchHold(ptt, onHold);
  let label: string;
  if (ptt) {
    if (talking) label = 'Am Sprechen…';
    else if (connected) label = `${formatShortcut(props.shortcut)} halten`;
    else label = 'PTT (zuerst verbinden)';
  } else {
    label = talking ? 'Mikro offen…' : 'Voice Activation';
  }
  const className = talking ? 'talk-button ptt-on' : ptt ? 'talk-button' : 'talk-button ghost';
  return (
    <button
      ref={buttonRef}
      type="button"
      className={className}
      disabled={!connected}
      title={ptt ? undefined : 'Taste halten erzwingt Mikro (Notfall)'}
      onPointerDown={() => onHold(true)}
      onPointerUp={() => onHold(false)}
      onPointerLeave={() => onHold(false)}
    >
      <span className="talk-label">{label}</span>
    </button>
  );
}

/**
 * In push-to-talk mode a touch holds too. The touch start's default (long-press menu, text
 * selection) is suppressed, which needs a listener of our own: React's touch listeners are
 * passive and cannot cancel it.
 */
function useTouchHold(enabled: boolean, onHold: (held: boolean) => void) {
  const buttonRef = useRef<HTMLButtonElement>(null);
  const onHoldRef = useRef(onHold);
  useEffect(() => {
    onHoldRef.current = onHold;
  }, [onHold]);
  useEffect(() => {
    const button = buttonRef.current;
    if (!enabled || !button) return;
    const start = (event: TouchEvent) => {
      event.preventDefault();
      onHoldRef.current(true);
    };
    const end = () => onHoldRef.current(false);
    button.addEventListener('touchstart', start, { passive: false });
    button.addEventListener('touchend', end);
    return () => {
      button.removeEventListener('touchstart', start);
      button.removeEventListener('touchend', end);
    };
  }, [enabled]);
  return buttonRef;
}
