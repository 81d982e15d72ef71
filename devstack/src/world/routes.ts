import type { App } from '../app.js';
import { requireAccount } from '../auth/bearer.js';
import type { Router } from '../http/router.js';

export function addWorldRoutes(router: Router, app: App): void {
  router.add('GET', '/world/stream', ({ req, res }) => {
    const account = requireAccount(app, req);
    app.world.ensureHuman(account.steam_id, account.persona_name);
    app.world.streamOpened(account.steam_id);
    app.hub.open(res, account.steam_id, app.world.frame(), () =>
      app.world.streamClosed(account.steam_id),
    );
  });
}
