import { useEffect, useState } from 'react';
import { isDesktopHost } from '../host/detect';

/** Placeholder screen until the application shell lands: shows where the page runs. */
export function App() {
  const [version, setVersion] = useState<string>(isDesktopHost() ? '…' : 'web');
  useEffect(() => {
    if (!isDesktopHost()) return;
    void import('../host/app').then(({ getVersion }) => getVersion()).then(setVersion);
  }, []);
  return (
    <main className="app">
      <h1>Brakmoor</h1>
      <p className="version">{version}</p>
    </main>
  );
}
