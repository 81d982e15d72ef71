import { errorText } from '../../services/errors';

/** A stored sign-in that cannot be checked yet: the backend is not reachable. */
export function OfflineCard() {
  return (
    <section className="card">
      <h2>Anmelden</h2>
      <p className="notice offline" role="status">
        {errorText('OFFLINE')}
      </p>
    </section>
  );
}
