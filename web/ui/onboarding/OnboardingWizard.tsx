import { useState } from 'react';
import type { ClientSettings } from '../../services/settings';
import { useShortcutCapture } from '../ptt';
import { useDeviceLists, useRefreshedChoices } from '../settings';
import { AudioStep, DevicesStep, TalkStep, WelcomeStep } from './steps';

export const STEP_NAMES = ['Willkommen', 'Geräte', 'Sprechen', 'Audio'] as const;
const LAST_STEP = STEP_NAMES.length - 1;

/** Title, step count and the row of step marks. */
function WizardHeader(props: { step: number }) {
  const { step } = props;
  return (
    <>
      <header className="app-header">
        <div>
          <h1>Willkommen bei den Brakmoor</h1>
          <p className="muted subtitle">
            Einrichtung · Schritt {step + 1} von {STEP_NAMES.length}
          </p>
        </div>
      </header>
      <div className="onboard-steps" aria-hidden="true">
        {STEP_NAMES.map((name, index) => (
          <span
            key={name}
            title={name}
            className={index === step ? 'active' : index < step ? 'done' : undefined}
          />
        ))}
      </div>
    </>
  );
}

/**
 * The first-run wizard. It edits a working copy; nothing is saved until "Einrichtung
 * abschließen" hands the finished record to the shell.
 */
export function OnboardingWizard(props: {
  initial: ClientSettings;
  onFinish: (finished: ClientSettings) => void;
}) {
  const [step, setStep] = useState(0);
  // Panning starts off whatever was stored: it is experimental and recommended off.
  const [working, setWorking] = useState<ClientSettings>(() => ({
    ...props.initial,
    spatial3d: false,
    onboardingComplete: false,
  }));
  const lists = useDeviceLists(step === 1);
  const { microphones, outputs, listed } = lists;
  useRefreshedChoices(lists, working, setWorking);
  const capture = useShortcutCapture((pttShortcut) => setWorking((w) => ({ ...w, pttShortcut })));
  const change = (patch: Partial<ClientSettings>) => setWorking((w) => ({ ...w, ...patch }));

  const next = () => {
    if (step < LAST_STEP) setStep(step + 1);
    else props.onFinish({ ...working, onboardingComplete: true });
  };

  return (
    <main className="shell">
      <WizardHeader step={step} />
      <section className="card">
        {step === 0 && <WelcomeStep />}
        {step === 1 && (
          <DevicesStep
            working={working}
            change={change}
            microphones={microphones}
            outputs={outputs}
            listed={listed}
          />
        )}
        {step === 2 && <TalkStep working={working} change={change} capture={capture} />}
        {step === 3 && <AudioStep working={working} change={change} />}
        <div className="row wizard-buttons">
          {step > 0 && (
            <button type="button" className="ghost" onClick={() => setStep(step - 1)}>
              Zurück
            </button>
          )}
          <button type="button" onClick={next}>
            {step === LAST_STEP ? 'Einrichtung abschließen' : 'Weiter'}
          </button>
        </div>
      </section>
    </main>
  );
}
