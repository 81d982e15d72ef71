/*
 * Shows the page's voice state as a tray icon and turns menu clicks into actions. Reports arrive
 * through the set_tray_state command, pass through `TraySink` and end in `Tray::apply`, which
 * redraws icon, tooltip and check mark. The mute entry goes the other way, as an event to the
 * page. The sink remembers the last report, so a tray attached later starts with the current
 * state.
 */
#include "tray.h"

#include <QAction>
#include <QColor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include "app_icon.h"

namespace brakmoor {
namespace {

QColor presence_colour(VoicePresence presence) {
    switch (presence) {
        case VoicePresence::connected:
            return QColor(0x3d, 0xd6, 0x8c);
        case VoicePresence::talking:
            return QColor(0xe8, 0xb8, 0x4a);
        case VoicePresence::disconnected:
            break;
    }
    return QColor(0x8a, 0xa3, 0x96);
}

// The program icon with the voice state as a badge, struck through while muted.
QIcon state_icon(const TrayState& state) {
    return badged_app_icon(presence_colour(state.presence), state.muted);
}

}  // namespace

Tray::Tray(QWidget& window, EventHub& events, std::function<void()> quit, QObject* parent)
    : QObject(parent), window_(window), events_(events) {
    // Leaves `menu_`, `icon_` and `mute_` null; the other methods test `icon_` before they touch
    // any of them.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    menu_ = std::make_unique<QMenu>();
    QAction* show = menu_->addAction(QStringLiteral("Anzeigen"));
    mute_ = menu_->addAction(QStringLiteral("Mikrofon stumm"));
    mute_->setCheckable(true);
    menu_->addSeparator();
    QAction* end = menu_->addAction(QStringLiteral("Beenden"));
    connect(show, &QAction::triggered, this, [this] { bring_to_front(window_); });
    // The page owns the microphone: it mutes, then reports the new state back.
    connect(mute_, &QAction::triggered, this, [this](bool checked) {
        events_.emit("tray-mute", {{"muted", checked}}, "main");
    });
    connect(end, &QAction::triggered, this, [quit = std::move(quit)] { quit(); });

    icon_ = new QSystemTrayIcon(this);
    // The icon does not take ownership of the menu, which is why `menu_` holds it.
    icon_->setContextMenu(menu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick)
                    bring_to_front(window_);
            });
    apply(state_);
    icon_->show();
}

// Defined here because the header only forward-declares `QMenu`, and `unique_ptr` needs the
// complete type to delete it.
Tray::~Tray() = default;

void Tray::apply(const TrayState& state) {
    // Stored even without an icon, so `state()` still returns the last report.
    state_ = state;
    if (!icon_) return;
    icon_->setIcon(state_icon(state));
    icon_->setToolTip(QString::fromStdString(tray_tooltip(state)));
    mute_->setChecked(state.muted);
}

bool Tray::keeps_window_on_close() const {
    return state_.close_to_tray && icon_ && icon_->isVisible() &&
           QSystemTrayIcon::isSystemTrayAvailable();
}

void bring_to_front(QWidget& window) {
    // Clears only the minimised bit: a window both maximised and minimised comes back maximised.
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

// The sink does not own the tray, so it must be detached with null before the tray is destroyed.
void TraySink::attach(Tray* tray) {
    tray_ = tray;
    if (tray_) tray_->apply(latest_);
}

void TraySink::apply(const TrayState& state) {
    latest_ = state;
    if (tray_) tray_->apply(state);
}

void register_tray_command(CommandRouter& router, std::shared_ptr<TraySink> sink) {
    router.add(std::string(set_tray_state_command),
               [sink](const nlohmann::json& args, const Responder& reply) {
                   auto state = read_tray_state(args);
                   // Index 1 holds the error text; a refused report leaves the last state in
                   // place.
                   if (state.index() == 1) return reply.reject(std::get<1>(state));
                   sink->apply(std::get<0>(state));
                   reply.resolve(nullptr);
               });
}

}  // namespace brakmoor
