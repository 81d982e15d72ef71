import type { Account } from '../store/accounts.js';
import { escapeHtml, page } from './html.js';

export interface LinkFormView {
  code: string;
  name: string;
  accounts: Account[];
  error?: string;
}

/** The approval form: stands in for the community site's Steam sign-in. */
export function linkFormPage(view: LinkFormView): string {
  const known = view.accounts
    .map(
      (a) =>
        `<button type="submit" name="name" value="${escapeHtml(a.persona_name)}" class="pick">${escapeHtml(a.persona_name)}</button>`,
    )
    .join('\n');
  return page(
    'Brakmoor – Gerät verbinden',
    `<h1>Gerät verbinden</h1>
<p class="muted">Lokaler Entwicklungs-Server: Hier wählst du einen Spielernamen, statt dich mit Steam anzumelden.</p>
${view.error ? `<p class="error" role="alert">${escapeHtml(view.error)}</p>` : ''}
<form method="post" action="/link">
  <label for="code">Code aus der App</label>
  <input id="code" name="code" value="${escapeHtml(view.code)}" autocomplete="off" required class="code" maxlength="16">
  <label for="name">Spielername</label>
  <input id="name" name="name" value="${escapeHtml(view.name)}" autocomplete="off" maxlength="64" placeholder="z. B. Aldric" autofocus>
  <button type="submit" class="primary">Freigeben</button>
  ${known ? `<p class="muted">Oder als bekannter Spieler freigeben:</p>\n<div class="picks">${known}</div>` : ''}
</form>`,
  );
}

export function linkDonePage(account: Account): string {
  return page(
    'Brakmoor – Freigegeben',
    `<h1>Freigegeben</h1>
<p>Angemeldet als <strong>${escapeHtml(account.persona_name)}</strong> (Steam-ID ${escapeHtml(account.steam_id)}).</p>
<p class="muted">Du kannst dieses Fenster schließen und zur App zurückkehren.</p>`,
  );
}
