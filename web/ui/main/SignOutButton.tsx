import { useState } from 'react';
import { useModalDialog } from '../settings';

/**
 * "Abmelden", kept away from the call controls and only after a second, explicit yes: signing
 * out drops the call and needs a new code from the web site to come back.
 */
export function SignOutButton(props: { onSignOut: () => void }) {
  const [asking, setAsking] = useState(false);
  return (
    <>
      <button type="button" className="ghost sign-out" onClick={() => setAsking(true)}>
        Abmelden
      </button>
      {asking && (
        <SignOutQuestion
          onCancel={() => setAsking(false)}
          onConfirm={() => {
            setAsking(false);
            props.onSignOut();
          }}
        />
      )}
    </>
  );
}

/** The question; "Abbrechen" comes first, so Enter right after opening it signs nobody out. */
function SignOutQuestion(props: { onCancel: () => void; onConfirm: () => void }) {
  const dialogRef = useModalDialog(true, props.onCancel);
  return (
    <div className="sheet-backdrop confirm-backdrop" onClick={props.onCancel}>
      <div
        ref={dialogRef}
        className="card confirm-panel"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="sign-out-title"
        aria-describedby="sign-out-text"
        onClick={(event) => event.stopPropagation()}
      >
        <h2 id="sign-out-title">Abmelden?</h2>
        <p id="sign-out-text" className="muted">
          Voice wird getrennt und die Anmeldung auf diesem Gerät gelöscht. Zum Wiederkommen brauchst
          du einen neuen Code von der Website.
        </p>
        <div className="row confirm-buttons">
          <button type="button" className="ghost" onClick={props.onCancel}>
            Abbrechen
          </button>
          <button type="button" onClick={props.onConfirm}>
            Abmelden
          </button>
        </div>
      </div>
    </div>
  );
}
