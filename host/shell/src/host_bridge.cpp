/*
 * Carries JSON text between the page and the host, guarding both directions against failures and a
 * vanished bridge.
 */
#include "host_bridge.h"

#include <QMetaObject>
#include <exception>

namespace brakmoor {

void HostBridge::post(const QString& text) {
    // Called by Qt's web channel: nothing may escape into it.
    try {
        receiver_(text);
    } catch (const std::exception& e) {
        qWarning("host command failed: %s", e.what());
    } catch (...) {
        qWarning("host command failed");
    }
}

void BridgePagePort::post(nlohmann::json message) {
    // Invalid UTF-8 is replaced instead of making dump throw.
    const QString text = QString::fromStdString(
        message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    QPointer<HostBridge> bridge = bridge_;
    if (!bridge) return;
    QMetaObject::invokeMethod(
        bridge.data(),
        [bridge, text] {
            // Checked again because the bridge may be destroyed while the call is queued.
            if (bridge) Q_EMIT bridge->message(text);
        },
        Qt::QueuedConnection);
}

}  // namespace brakmoor
