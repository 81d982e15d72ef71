import { siteBaseUrl } from '../../deployment';
import type { LoginState } from '../../services/login';
import { openExternalUrl } from '../../services/opener';

/** Sign-in with a device code approved on the community web site. */
export function LoginCard(props: { state: LoginState; onLogin: () => void }) {
  const { state } = props;
  return (
    <section className="card">
      <h2>Anmelden</h2>
      <p className="muted">Nach dem Steam-Login auf der Website den Code freigeben.</p>
      {state.kind === 'waiting' ? (
        <div className="code-box">
          <p>Diesen Code auf der Website eingeben:</p>
          <p className="code">{state.userCode}</p>
          <button type="button" onClick={() => void openExternalUrl(state.verifyUrl)}>
            Website im Browser öffnen
          </button>
          <p className="muted small">Öffnet {siteBaseUrl}/link (mit Code). Warte auf Freigabe…</p>
        </div>
      ) : (
        <button type="button" onClick={props.onLogin}>
          Anmelden
        </button>
      )}
      {state.kind === 'error' && <p className="error">{state.message}</p>}
    </section>
  );
}
