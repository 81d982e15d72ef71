#pragma once
#include <QObject>
#include <functional>
#include <memory>

#include "brakmoor/command_router.h"
#include "brakmoor/event_hub.h"
#include "tray_state.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace brakmoor {

// The tray icon: shows the voice state the page reports and offers "Anzeigen", "Mikrofon stumm"
// and "Beenden". Without a system tray (no tray host on the desktop) it shows nothing, and the
// window's close button quits as usual.
class Tray : public QObject {
  public:
    // `quit` ends the program the clean way; toggling the mute reaches the page as the event
    // "tray-mute" ({"muted": bool}).
    Tray(QWidget& window, EventHub& events, std::function<void()> quit, QObject* parent = nullptr);
    ~Tray() override;

    void apply(const TrayState& state);
    const TrayState& state() const { return state_; }
    // True when a close of the window should only hide it: the user asked for that and a tray
    // icon is there to bring it back.
    bool keeps_window_on_close() const;

  private:
    QWidget& window_;
    EventHub& events_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* icon_ = nullptr;
    QAction* mute_ = nullptr;
    TrayState state_;
};

// Brings the window back from the tray, from minimised or from behind other windows.
void bring_to_front(QWidget& window);

// Where set_tray_state's reports go; the tray is attached while the window exists.
class TraySink {
  public:
    void attach(Tray* tray);
    void apply(const TrayState& state);

  private:
    Tray* tray_ = nullptr;
    TrayState latest_;
};

// Adds the command "set_tray_state".
void register_tray_command(CommandRouter& router, std::shared_ptr<TraySink> sink);

}  // namespace brakmoor
