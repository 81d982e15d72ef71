import { useEffect } from 'react';
import { isDesktopHost } from '../host/detect';
import { DebugWorld } from './debug';
import { Header, LoginCard, OfflineCard, UserCard } from './main';
import { OnboardingWizard } from './onboarding';
import { PttNotice } from './ptt';
import { SettingsSheet } from './settings';
import { defaultShellDeps, type Shell, type ShellDeps, useShell } from './shell';
import { MutedNotice, useMicMute, useTrayReport } from './tray';
import { UpdateBanner } from './update';

/**
 * The client's root: the onboarding wizard until it has been finished, then the main screen.
 * Its start-up checks, the world stream and the voice connection run under either.
 */
export function AppShell(props: { deps?: ShellDeps }) {
  const mic = useMicMute(props.deps ?? defaultShellDeps);
  const shell = useShell(mic.deps);
  const { settings, user, updater, voice } = shell;
  useBackgroundReports(shell, mic.muted);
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
        shown={updater.bannerShown}
        busy={updater.updateBusy}
        onUpdate={updater.triggerUpdate}
        onLater={updater.later}
      />
      <SettingsSheet
        open={shell.settingsOpen}
        settings={settings}
        onClose={() => shell.setSettingsOpen(false)}
        onChange={shell.applySettings}
        appVersion={updater.appVersion}
        updateStatus={updater.updateStatus}
        onCheckUpdate={isDesktopHost() ? updater.checkUpdate : undefined}
        updateBusy={updater.updateBusy}
        localLevel={voice.localLevel}
        voiceConnected={voice.voiceConnected}
        pttStatus={shell.pttStatus}
        whisperKeyInWindowOnly={shell.whisper.keyInWindowOnly}
      />
      {mic.muted && <MutedNotice />}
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

/** What runs beside the screen: the tray's picture of voice, and update checks when back online. */
function useBackgroundReports(shell: Shell, muted: boolean) {
  const { voice, settings, updater, offline } = shell;
  useTrayReport({
    connected: voice.voiceConnected,
    talking: voice.talking,
    muted,
    closeToTray: settings.closeToTray,
  });
  // The backend is back: an update check that found nobody at start is tried again.
  const { retryQuietCheck } = updater;
  useEffect(() => {
    if (!offline) retryQuietCheck();
  }, [offline, retryQuietCheck]);
}
