import type { ReactNode } from 'react';

/** A settings row: bold label and muted hint on the left, the control on the right. */
export function SettingsRow(props: { label: ReactNode; hint: ReactNode; children?: ReactNode }) {
  return (
    <div className="settings-row">
      <div className="settings-row-text">
        <div className="settings-label">{props.label}</div>
        <div className="settings-hint">{props.hint}</div>
      </div>
      {props.children && <div className="settings-control">{props.children}</div>}
    </div>
  );
}

/** A full-width row for sliders: label, hint, then the control below. */
export function WideRow(props: { label: ReactNode; hint: ReactNode; children: ReactNode }) {
  return (
    <div className="settings-row wide">
      <div className="settings-label">{props.label}</div>
      <div className="settings-hint">{props.hint}</div>
      {props.children}
    </div>
  );
}

/** A row whose whole area toggles its checkbox. */
export function CheckboxRow(props: {
  label: string;
  hint: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  className?: string;
}) {
  return (
    <label className={`settings-row checkbox-row ${props.className ?? ''}`.trim()}>
      <div className="settings-row-text">
        <div className="settings-label">{props.label}</div>
        <div className="settings-hint">{props.hint}</div>
      </div>
      <input
        type="checkbox"
        checked={props.checked}
        onChange={(event) => props.onChange(event.target.checked)}
      />
    </label>
  );
}

export function Section(props: { title: string; children: ReactNode }) {
  return (
    <section className="settings-section">
      <h3>{props.title}</h3>
      {props.children}
    </section>
  );
}
