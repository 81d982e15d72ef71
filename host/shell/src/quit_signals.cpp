#include "quit_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <exception>

namespace brakmoor {
namespace {

constexpr std::array<int, 3> quit_signals = {SIGTERM, SIGINT, SIGHUP};

// The write end, read by the handler; -1 while no QuitSignals exists.
std::atomic<int> write_fd{-1};

// Runs inside the signal: only async-signal-safe calls. A full socket drops the byte, which is
// harmless, as one pending byte already asks for the quit.
extern "C" void write_signal_number(int signal) {
    const int saved_errno = errno;
    const int fd = write_fd.load();
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        [[maybe_unused]] const auto written = write(fd, &number, 1);
    }
    errno = saved_errno;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void(int)> on_signal, QObject* parent)
    : QObject(parent), on_signal_(std::move(on_signal)) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
        qWarning("cannot watch quit signals: socketpair failed (errno %d)", errno);
        return;
    }
    read_fd_ = fds[0];
    write_fd.store(fds[1]);
    notifier_ = new QSocketNotifier(read_fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::drain);

    struct sigaction action {};
    action.sa_handler = write_signal_number;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < quit_signals.size(); ++i)
        sigaction(quit_signals[i], &action, &previous_[i]);
}

QuitSignals::~QuitSignals() {
    if (!notifier_) return;
    for (std::size_t i = 0; i < quit_signals.size(); ++i)
        sigaction(quit_signals[i], &previous_[i], nullptr);
    close(write_fd.exchange(-1));
    close(read_fd_);
}

void QuitSignals::drain() {
    unsigned char numbers[16];
    ssize_t count;
    while ((count = read(read_fd_, numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            // Called from Qt's event loop: nothing may escape into it.
            try {
                on_signal_(numbers[i]);
            } catch (const std::exception& e) {
                qWarning("quitting on a signal failed: %s", e.what());
            } catch (...) {
                qWarning("quitting on a signal failed");
            }
        }
    }
}

}  // namespace brakmoor
