/*
 * Draws one SVG from the skin's resources into a transparent pixmap of the requested size.
 */
#include "playback/Skin.h"

#include <QPainter>
#include <QSvgRenderer>

QPixmap SkinPicture(const QString &file, QSize size)
{
    QPixmap picture(size);
    // Filled first, so a file that fails to load still yields a blank picture of full size.
    picture.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/skin/") + file);
    if (!renderer.isValid()) {
        qWarning("skin picture %s is missing or broken", qPrintable(file));
        return picture;
    }
    QPainter painter(&picture);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return picture;
}
