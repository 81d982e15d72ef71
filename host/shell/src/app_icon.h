#pragma once
#include <QColor>
#include <QIcon>

namespace brakmoor {

// The program icon at every rendered size (host/cmake/icons.cmake, embedded as a Qt resource).
QIcon app_icon();

// The program icon with a round badge in `colour` at its lower right, struck through when `struck`:
// the tray shows the voice state this way.
QIcon badged_app_icon(const QColor& colour, bool struck);

}  // namespace brakmoor
