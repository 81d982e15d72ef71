#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "brakmoor/page_port.h"

namespace brakmoor {

// The object the page reaches through the web channel as `host`. The page posts invocations as
// JSON text; the host answers and emits events through `message`.
class HostBridge : public QObject {
    Q_OBJECT
  public:
    using Receiver = std::function<void(const QString&)>;
    explicit HostBridge(Receiver receiver, QObject* parent = nullptr)
        : QObject(parent), receiver_(std::move(receiver)) {}

  public Q_SLOTS:
    void post(const QString& text);

  Q_SIGNALS:
    void message(const QString& text);

  private:
    Receiver receiver_;
};

// Posts to the page from any thread; queued onto the bridge's thread, so messages keep their order.
class BridgePagePort : public PagePort {
  public:
    explicit BridgePagePort(HostBridge* bridge) : bridge_(bridge) {}
    void post(nlohmann::json message) override;

  private:
    QPointer<HostBridge> bridge_;
};

}  // namespace brakmoor
