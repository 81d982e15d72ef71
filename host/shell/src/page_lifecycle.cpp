/*
 * Keeps a hidden page running, through engine switches in the environment and by undoing lifecycle
 * changes on the page itself.
 */
#include "page_lifecycle.h"

#include <QByteArray>
#include <QWebEnginePage>
#include <cstdlib>

#include "chromium_flags.h"

namespace brakmoor {

void add_keep_alive_chromium_flags() {
    const char* user = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const std::string flags = merge_chromium_flags(user ? user : "");
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

void keep_page_active(QWebEnginePage* page) {
    page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    QObject::connect(page, &QWebEnginePage::lifecycleStateChanged, page,
                     [page](QWebEnginePage::LifecycleState state) {
                         // Setting the state to Active emits this signal again; the check ends the
                         // cycle there.
                         if (state != QWebEnginePage::LifecycleState::Active)
                             page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
                     });
}

}  // namespace brakmoor
