#pragma once
#include <QWebEngineView>
#include <functional>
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
    // Asked on every close of the window: true hides the window instead (it lives on in the tray).
    void keep_on_close(std::function<bool()> keep) { keep_on_close_ = std::move(keep); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void attach_bridge(CommandRouter& router, PushToTalk& ptt);
    HostBridge* bridge_ = nullptr;
    std::function<bool()> keep_on_close_;
};

// The user's data folder of this program ("com.brakmoor.voice" in the generic data location).
QString data_folder();

// The persistent profile ("com.brakmoor.voice" in the user's data folder), so web storage survives.
QWebEngineProfile* create_profile(QObject* parent);

}  // namespace brakmoor
