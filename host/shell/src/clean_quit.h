#pragma once
#include <QObject>
#include <QTimer>
#include <chrono>

class QWebEngineView;

namespace brakmoor {

// Ends the program like the window's close button, after giving the page a bounded chance to run
// its beforeunload handlers (the voice room leaves there). The event loop then ends normally, so
// the page goes before its profile and Chromium writes web storage to disk.
class CleanQuit : public QObject {
  public:
    CleanQuit(QWebEngineView& window, std::chrono::milliseconds bound, QObject* parent = nullptr);

    // First call: asks the page, then closes. Another call while waiting: closes at once.
    void request();

  private:
    void close_window();

    QWebEngineView& window_;
    QTimer deadline_;
    bool asked_ = false;
    bool closed_ = false;
};

}  // namespace brakmoor
