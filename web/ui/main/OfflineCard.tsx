import { errorText } from '../../services/errors';
import { SettingsEntry } from './SettingsEntry';

/** A stored sign-in that cannot be checked yet: the backend is not reachable. */
export function OfflineCard(props: { onOpenSettings: () => void }) {
  return (
    <section className="card">
      <h2>Anmelden</h2>
      <p className="notice offline" role="status">
        {errorText('OFFLINE')}
      </p>
      <SettingsEntry onOpen={props.onOpenSettings} />
    </section>
  );
}
