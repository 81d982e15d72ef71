#include "app_icon.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QString>
#include <array>

namespace brakmoor {
namespace {

constexpr std::array<int, 7> rendered_sizes{16, 24, 32, 48, 64, 128, 256};
// Tray icons are small; larger pictures would only be scaled down.
constexpr std::array<int, 5> tray_sizes{16, 24, 32, 48, 64};

QString icon_resource(int size) {
    return QStringLiteral(":/brakmoor/icons/brakmoor-voice-%1.png").arg(size);
}

QPixmap badged(int size, const QColor& colour, bool struck) {
    QPixmap pixmap(icon_resource(size));
    if (pixmap.isNull()) {
        pixmap = QPixmap(size, size);
        pixmap.fill(Qt::transparent);
    }
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Nearly half the icon, so the state still reads at 16 pixels; a dark ring parts it from the
    // green bubble beneath.
    const qreal diameter = size * 0.5;
    const QRectF badge(size - diameter, size - diameter, diameter, diameter);
    const qreal ring = qMax(1.0, size / 16.0);
    painter.setPen(QPen(QColor(0x0c, 0x12, 0x10), ring));
    painter.setBrush(colour);
    painter.drawEllipse(badge.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
    if (struck) {
        const qreal inset = diameter * 0.2;
        painter.setPen(
            QPen(QColor(0xf8, 0x71, 0x71), qMax(1.5, size / 10.0), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(badge.topLeft() + QPointF(inset, inset),
                         badge.bottomRight() - QPointF(inset, inset));
    }
    painter.end();
    return pixmap;
}

}  // namespace

QIcon app_icon() {
    QIcon icon;
    for (int size : rendered_sizes) icon.addFile(icon_resource(size), QSize(size, size));
    return icon;
}

QIcon badged_app_icon(const QColor& colour, bool struck) {
    QIcon icon;
    for (int size : tray_sizes) icon.addPixmap(badged(size, colour, struck));
    return icon;
}

}  // namespace brakmoor
