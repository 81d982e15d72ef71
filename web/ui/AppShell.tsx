import { isDesktopHost } from '../host/detect';
import { DebugWorld } from './debug';
import { Header, LoginCard, OfflineCard, UserCard } from './main';
import { OnboardingWizard } from './onboarding';
import { SettingsSheet } from './settings';
import { defaultShellDeps, type ShellDeps, useShell } from './shell';
import { UpdateBanner } from './update';

/**
 * The client's root: the onboarding wizard until it has been finished, then the main screen.
 * Its start-up checks, the world stream and the voice connection run under either.
 */
export function AppShell(props: { deps?: ShellDeps }) {
  const shell = useShell(props.deps ?? defaultShellDeps);
  const { settings, user, updater, voice } = shell;
  if (!settings.onboardingComplete) {
    return <OnboardingWizard initial={settings} onFinish={shell.finishOnboarding} />;
  }
  return (
    <main className="shell">
      <Header
        debug={settings.debug}
        appVersion={updater.appVersion}
        signedIn={user !== null}
        updateAvailable={updater.updateStatus?.kind === 'available'}
        onOpenSettings={() => shell.setSettingsOpen(true)}
      />
      <UpdateBanner
        status={updater.updateStatus}
        busy={updater.updateBusy}
        onUpdate={updater.triggerUpdate}
      />
      <SettingsSheet
        open={shell.settingsOpen}
        settings={settings}
        onClose={() => shell.setSettingsOpen(false)}
        onChange={shell.applySettings}
        appVersion={updater.appVersion}
        updateStatus={updater.updateStatus}
        onCheckUpdate={isDesktopHost() ? updater.triggerUpdate : undefined}
        updateBusy={updater.updateBusy}
        localLevel={voice.localLevel}
        voiceConnected={voice.voiceConnected}
      />
      {user ? (
        <UserCard shell={shell} />
      ) : shell.offline ? (
        <OfflineCard />
      ) : (
        <LoginCard state={shell.login.state} onLogin={shell.login.startLogin} />
      )}
      {user && settings.debug && (
        <DebugWorld worldText={shell.worldText} playersInFrame={shell.playersInFrame} />
      )}
    </main>
  );
}
