/*
 * Closes the window and ends the event loop once the page agrees, the deadline passes or a second
 * request arrives, whichever comes first.
 */
#include "clean_quit.h"

#include <QCoreApplication>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace brakmoor {

CleanQuit::CleanQuit(QWebEngineView& window, std::chrono::milliseconds bound, QObject* parent)
    : QObject(parent), window_(window) {
    deadline_.setSingleShot(true);
    deadline_.setInterval(bound);
    connect(&deadline_, &QTimer::timeout, this, &CleanQuit::close_window);
}

void CleanQuit::request() {
    if (asked_) {
        close_window();
        return;
    }
    asked_ = true;
    QWebEnginePage* page = window_.page();
    if (!page) {
        close_window();
        return;
    }
    // The page answers through windowCloseRequested once its beforeunload handlers have run.
    connect(page, &QWebEnginePage::windowCloseRequested, this, &CleanQuit::close_window);
    deadline_.start();
    page->triggerAction(QWebEnginePage::RequestClose);
}

void CleanQuit::close_window() {
    // Several triggers can arrive for one quit, such as the page's answer after a second request;
    // only the first acts.
    if (closed_) return;
    closed_ = true;
    deadline_.stop();
    window_.close();
    QCoreApplication::exit(0);
}

}  // namespace brakmoor
