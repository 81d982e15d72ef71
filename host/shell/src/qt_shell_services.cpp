#include "qt_shell_services.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMetaObject>
#include <QProcess>
#include <QUrl>

namespace brakmoor {

bool QtShellServices::open_in_browser(const std::string& url) {
    // Strict parsing: the address was checked as text and must reach the opener as that text.
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    return address.isValid() && QDesktopServices::openUrl(address);
}

void QtShellServices::restart_process() {
    if (before_restart_) before_restart_();
    QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments_);
    exit_process(0);
}

void QtShellServices::exit_process(int code) {
    // Leave the event loop after the current command has answered the page.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
}

}  // namespace brakmoor
