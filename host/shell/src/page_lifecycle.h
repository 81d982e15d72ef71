#pragma once

class QWebEnginePage;

namespace brakmoor {

// Adds the switches that keep a hidden page at full speed to QTWEBENGINE_CHROMIUM_FLAGS, keeping
// the user's own. Must run before the first web engine object exists.
void add_keep_alive_chromium_flags();

// Keeps the page in the Active lifecycle state: it is never frozen or discarded while the window is
// minimised or covered, whatever Qt recommends.
void keep_page_active(QWebEnginePage* page);

}  // namespace brakmoor
