#pragma once
#include <QWebEngineView>
#include <memory>

class QWebChannel;
class QWebEngineProfile;

namespace brakmoor {

class CommandRouter;
class HostBridge;

// The one window "main": a web view showing the embedded client, with the host bridge attached.
class MainWindow : public QWebEngineView {
  public:
    MainWindow(QWebEngineProfile* profile, CommandRouter& router);
    HostBridge* bridge() const { return bridge_; }

  private:
    void attach_bridge(CommandRouter& router);
    HostBridge* bridge_ = nullptr;
};

// The persistent profile ("com.brakmoor.voice" in the user's data folder), so web storage survives.
QWebEngineProfile* create_profile(QObject* parent);

}  // namespace brakmoor
