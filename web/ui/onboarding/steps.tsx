import type { ReactNode } from 'react';
import { isDesktopHost } from '../../host/detect';
import { devicePatch } from '../../services/deviceChoice';
import type { AudioDeviceEntry } from '../../services/devices';
import type { ClientSettings } from '../../services/settings';
import { formatShortcut, RecordButton, type Capture } from '../ptt';
import { DeviceSelect } from '../settings';

type Change = (patch: Partial<ClientSettings>) => void;

/** A caption, an optional hint and the control, stacked. */
function Field(props: { id: string; label: ReactNode; hint?: string; children: ReactNode }) {
  return (
    <div className="field">
      <label htmlFor={props.id} className="field-label">
        {props.label}
      </label>
      {props.hint && <p className="field-hint">{props.hint}</p>}
      {props.children}
    </div>
  );
}

export function WelcomeStep() {
  return (
    <>
      <h2>Sprachchat für The Isle</h2>
      <p className="muted">
        Sprich mit Spielern in deiner Nähe — per Push-to-Talk oder Voice Activation. Die Lautstärke
        fällt mit der Entfernung. Als Nächstes: Geräte, Sprechmodus und Audio.
      </p>
      <ol className="muted">
        <li>Mikrofon und Ausgabe wählen</li>
        <li>Push-to-Talk oder Voice Activation</li>
        <li>Gesamtlautstärke und optionales 3D-Panning</li>
      </ol>
      {isDesktopHost() && (
        <p className="muted small">
          Tipp: Nach der Einrichtung mit Steam anmelden, dann <strong>Voice verbinden</strong>,
          während du auf dem Server bist. Einzelne Spieler-Lautstärken erscheinen später, wenn
          jemand in der Nähe ist.
        </p>
      )}
    </>
  );
}

export function DevicesStep(props: {
  working: ClientSettings;
  change: Change;
  microphones: AudioDeviceEntry[];
  outputs: AudioDeviceEntry[];
  listed: boolean;
}) {
  return (
    <>
      <h2>Geräte</h2>
      <p className="muted">
        Eingabe und Ausgabe für den Sprachchat. Zugriff erlauben, wenn der Client fragt.
      </p>
      <Field id="onboard-mic" label="Mikrofon">
        <DeviceSelect
          id="onboard-mic"
          role="microphone"
          devices={props.microphones}
          listed={props.listed}
          value={props.working.microphoneId}
          onChange={(device) => props.change(devicePatch('microphone', device))}
        />
      </Field>
      <Field id="onboard-output" label="Ausgabe (Lautsprecher / Headset)">
        <DeviceSelect
          id="onboard-output"
          role="output"
          devices={props.outputs}
          listed={props.listed}
          value={props.working.outputDeviceId}
          onChange={(device) => props.change(devicePatch('output', device))}
        />
      </Field>
      <p className="muted small">Beides später in den Einstellungen änderbar.</p>
    </>
  );
}

export function TalkStep(props: { working: ClientSettings; change: Change; capture: Capture }) {
  const { working, change, capture } = props;
  const shortcut = formatShortcut(working.pttShortcut);
  const threshold = Math.round(working.vadThreshold * 100);
  return (
    <>
      <h2>Sprechen</h2>
      <p className="muted">Wie soll dein Mikrofon freigegeben werden?</p>
      <Field id="onboard-mode" label="Modus">
        <select
          id="onboard-mode"
          value={working.talkMode}
          onChange={(e) => change({ talkMode: e.target.value === 'vad' ? 'vad' : 'ptt' })}
        >
          <option value="ptt">Push-to-Talk (Taste halten)</option>
          <option value="vad">Voice Activation (Pegel-Schwelle)</option>
        </select>
      </Field>
      {working.talkMode === 'ptt' ? (
        <PttKeyChoice capture={capture} shortcut={shortcut} />
      ) : (
        <>
          <Field
            id="onboard-threshold"
            label={`Aktivierungsschwelle · ${threshold}%`}
            hint="Höher = weniger empfindlich. Feintuning nach dem Verbinden in den Einstellungen (mit Live-Pegel)."
          >
            <input
              id="onboard-threshold"
              type="range"
              min={1}
              max={100}
              step={1}
              value={threshold}
              onChange={(e) => change({ vadThreshold: Number(e.target.value) / 100 })}
            />
          </Field>
          <p className="muted">
            Optional: PTT-Taste als Notfall (Mikro erzwingen), Standard <strong>{shortcut}</strong>.
          </p>
          <RecordButton
            capture={capture}
            idle={`Notfall-Taste: ${shortcut}`}
            busy="Taste drücken…"
            idleClass="ghost"
          />
        </>
      )}
    </>
  );
}

function PttKeyChoice(props: { capture: Capture; shortcut: string }) {
  const { capture, shortcut } = props;
  return (
    <>
      <p className="muted">
        Taste festlegen. Standard ist <strong>R</strong>. Funktioniert auch im Spiel-Fokus
        (Desktop-App).
      </p>
      <RecordButton capture={capture} idle={`Taste: ${shortcut}`} busy="Taste drücken…" />
    </>
  );
}

export function AudioStep(props: { working: ClientSettings; change: Change }) {
  const { working, change } = props;
  const master = Math.round(working.masterVolume * 100);
  return (
    <>
      <h2>Audio</h2>
      <Field
        id="onboard-master"
        label={`Gesamtlautstärke · ${master}%`}
        hint="Gilt für alle Spieler. Pro Person feinjustierbar, sobald jemand in der Nähe ist."
      >
        <input
          id="onboard-master"
          type="range"
          min={0}
          max={150}
          step={1}
          value={master}
          onChange={(e) => change({ masterVolume: Number(e.target.value) / 100 })}
        />
      </Field>
      <h2>3D-Raumklang (Panning)</h2>
      <p className="muted">
        Entfernungs-Lautstärke ist immer aktiv. Der 3D-Raumklang versucht, Links/Rechts an deine
        Bewegungsrichtung anzupassen — <strong>experimentell</strong>, empfohlen aus.
      </p>
      <label className="settings-row checkbox-row no-border">
        <div className="settings-row-text">
          <div className="settings-label">3D-Raumklang aktivieren</div>
          <div className="settings-hint">Später in den Einstellungen einschaltbar.</div>
        </div>
        <input
          type="checkbox"
          checked={working.spatial3d}
          onChange={(e) => change({ spatial3d: e.target.checked })}
        />
      </label>
    </>
  );
}
