#include "qt_shell_services.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QProcess>
#include <QUrl>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "update/detached_start.h"

namespace brakmoor {

bool QtShellServices::open_in_browser(const std::string& url) {
    // Strict parsing: the address was checked as text and must reach the opener as that text.
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    return address.isValid() && QDesktopServices::openUrl(address);
}

void QtShellServices::restart_process() {
    if (before_restart_) before_restart_();
    if (launcher_.isEmpty() || !start_launcher()) {
        QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments_);
    }
    exit_process(0);
}

bool QtShellServices::start_launcher() const {
    try {
        std::vector<std::string> arguments;
        arguments.reserve(static_cast<std::size_t>(arguments_.size()));
        for (const QString& argument : arguments_) arguments.push_back(argument.toStdString());
        // The launcher waits for this process to end: only one program runs at a time, and a new
        // version is judged by its own start alone.
        const std::string wait_for =
            "BRAKMOOR_WAIT_PID=" + std::to_string(QCoreApplication::applicationPid());
        update::start_detached(launcher_.toStdString(), arguments, {wait_for});
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "could not restart through the launcher: %s\n", e.what());
        return false;
    }
}

void QtShellServices::exit_process(int code) {
    // Leave the event loop after the current command has answered the page.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
}

}  // namespace brakmoor
