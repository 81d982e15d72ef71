/** Title, subtitle with mode and version, and the settings button while someone is signed in. */
export function Header(props: {
  debug: boolean;
  appVersion: string;
  signedIn: boolean;
  updateAvailable: boolean;
  onOpenSettings: () => void;
}) {
  const versionKnown = props.appVersion !== '…';
  return (
    <header className="app-header">
      <div>
        <h1>Brakmoor</h1>
        <p className="muted subtitle">
          {props.debug ? 'Sprachchat · Debug' : 'Sprachchat'}
          {versionKnown && (
            <>
              {' · '}
              <span className="version">{props.appVersion}</span>
            </>
          )}
        </p>
      </div>
      {props.signedIn && (
        <button type="button" className="ghost" onClick={props.onOpenSettings}>
          {props.updateAvailable ? 'Einstellungen · Update' : 'Einstellungen'}
        </button>
      )}
    </header>
  );
}
