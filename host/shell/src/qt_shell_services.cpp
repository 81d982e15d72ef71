#include "qt_shell_services.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>

namespace brakmoor {

bool QtShellServices::open_in_browser(const std::string& url) {
    // Strict parsing: the address was checked as text and must reach the opener as that text.
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    return address.isValid() && QDesktopServices::openUrl(address);
}

void QtShellServices::restart_process() {
    if (before_restart_) before_restart_();
    if (launcher_.isEmpty()) {
        QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments_);
    } else {
        // The launcher waits for this process to end: only one program runs at a time, and a new
        // version is judged by its own start alone.
        QProcess launcher;
        launcher.setProgram(launcher_);
        launcher.setArguments(arguments_);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BRAKMOOR_WAIT_PID"),
                           QString::number(QCoreApplication::applicationPid()));
        launcher.setProcessEnvironment(environment);
        launcher.startDetached();
    }
    exit_process(0);
}

void QtShellServices::exit_process(int code) {
    // Leave the event loop after the current command has answered the page.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
}

}  // namespace brakmoor
