export const MIC_MUTED =
  'Mikrofon stumm – das Mikrofon bleibt zu, bis die Stummschaltung im Tray-Menü aufgehoben wird.';

/** Shown while the tray menu's "Mikrofon stumm" is on. */
export function MutedNotice() {
  return (
    <p className="notice mic-muted" role="status">
      {MIC_MUTED}
    </p>
  );
}
