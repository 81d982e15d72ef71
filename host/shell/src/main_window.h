#pragma once
#include <QWebEngineView>
#include <memory>

class QWebChannel;
class QWebEngineProfile;

namespace brakmoor {

class CommandRouter;
class HostBridge;
class PushToTalk;

// The one window "main": a web view showing the embedded client, with the host bridge attached.
class MainWindow : public QWebEngineView {
  public:
    // `ptt` is disarmed whenever a foreign document takes the page.
    MainWindow(QWebEngineProfile* profile, CommandRouter& router, PushToTalk& ptt);
    HostBridge* bridge() const { return bridge_; }

  private:
    void attach_bridge(CommandRouter& router, PushToTalk& ptt);
    HostBridge* bridge_ = nullptr;
};

// The persistent profile ("com.brakmoor.voice" in the user's data folder), so web storage survives.
QWebEngineProfile* create_profile(QObject* parent);

}  // namespace brakmoor
