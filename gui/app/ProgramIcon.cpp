#include "app/ProgramIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace korvalin::gui {

QIcon ProgramIcon() {
    // Drawn here rather than through an icon engine plug-in, which a
    // machine may lack.
    QSvgRenderer picture{QString(kProgramIconPath)};
    QIcon icon;
    if (!picture.isValid()) return icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        picture.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace korvalin::gui
