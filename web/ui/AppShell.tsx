import { isDesktopHost } from '../host/detect';
import { DebugWorld } from './debug/DebugWorld';
import { Header } from './main/Header';
import { LoginCard } from './main/LoginCard';
import { OfflineCard } from './main/OfflineCard';
import { UserCard } from './main/UserCard';
import { OnboardingWizard } from './onboarding/OnboardingWizard';
import { PttNotice } from './ptt/PttNotice';
import { SettingsSheet } from './settings/SettingsSheet';
import { defaultShellDeps, type ShellDeps } from './shell/deps';
import { useShell } from './shell/useShell';
import { UpdateBanner } from './update/UpdateBanner';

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
        pttStatus={shell.pttStatus}
      />
      <PttNotice shortcut={settings.pttShortcut} status={shell.pttStatus} />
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
