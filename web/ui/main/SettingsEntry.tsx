/**
 * The way into the settings sheet while nobody is signed in (login card, offline card): a player
 * who cannot sign in yet can still choose and test the microphone and the output.
 */
export function SettingsEntry(props: { onOpen: () => void }) {
  return (
    <div className="settings-entry">
      <p className="muted small">Mikrofon testen und Geräte wählen geht auch ohne Anmeldung.</p>
      <button type="button" className="ghost" onClick={props.onOpen}>
        Einstellungen
      </button>
    </div>
  );
}
