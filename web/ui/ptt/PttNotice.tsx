import { pttNoticeText, type PttBindingStatus } from './pttTexts';

/** Says, until another key is chosen or the watch works again, why push-to-talk is limited. */
export function PttNotice(props: { shortcut: string; status: PttBindingStatus }) {
  const text = pttNoticeText(props.shortcut, props.status);
  if (!text) return null;
  return (
    <p className="notice ptt-notice" role="alert">
      {text}
    </p>
  );
}
