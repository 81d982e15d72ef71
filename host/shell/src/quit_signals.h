#pragma once
#include <QObject>
#include <csignal>
#include <functional>

class QSocketNotifier;

namespace brakmoor {

// SIGTERM, SIGINT and SIGHUP end the program the way closing the window does, instead of killing it
// with web storage not yet written and the key watch still armed. The handler itself only writes
// the signal's number into a socket; the main loop reads it and calls `on_signal` there.
class QuitSignals : public QObject {
  public:
    explicit QuitSignals(std::function<void(int signal)> on_signal, QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the socket could not be made; the signals then keep their default action.
    bool armed() const { return notifier_ != nullptr; }

  private:
    void drain();

    int read_fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::function<void(int)> on_signal_;
    struct sigaction previous_[3]{};
};

}  // namespace brakmoor
