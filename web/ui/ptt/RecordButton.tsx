import type { useShortcutCapture } from './useShortcutCapture';

export type Capture = Pick<
  ReturnType<typeof useShortcutCapture>,
  'capturing' | 'start' | 'error' | 'fieldProps'
>;

/**
 * The record field of the push-to-talk key: a click starts a capture, which takes the next key
 * or a mouse button pressed on the field; a key that cannot be bound is refused here, with why.
 */
export function RecordButton(props: {
  capture: Capture;
  idle: string;
  busy: string;
  idleClass?: string;
}) {
  const { capturing, start, error, fieldProps } = props.capture;
  return (
    <>
      <button
        type="button"
        className={capturing ? 'ptt-on' : props.idleClass}
        onClick={start}
        {...fieldProps}
      >
        {capturing ? props.busy : props.idle}
      </button>
      {error && (
        <p className="notice ptt-record-refused" role="alert">
          {error}
        </p>
      )}
    </>
  );
}
