/*
 * Makes a flat, unfocusable 25 x 25 tool button whose hint is also its tool tip and accessible
 * name, and whose icon is cut from a strip of square glyphs with one colour keyed out.
 */
#include "SpeedButton.h"

#include "GlyphIconEngine.h"

#include <QBitmap>
#include <QIcon>
#include <QImage>
#include <QPixmap>

SpeedButton::SpeedButton(QWidget *parent, int left) : QToolButton(parent)
{
    setGeometry(left, 2, 25, 25);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(16, 16));
}

void SpeedButton::setHint(const QString &hint)
{
    Component::setHint(hint);
    setToolTip(hint);
    // A screen reader says the tool tip, not the glyph or a caption such as "■".
    setAccessibleName(hint);
}

void SpeedButton::setGlyph(const QString &resource)
{
    const QImage glyphs = QImage(resource).convertToFormat(QImage::Format_ARGB32);
    if (glyphs.isNull())
        return;
    // The key colour is compared as the whole ARGB value, alpha included, and each pixel that
    // matches becomes fully transparent.
    const QRgb transparent = glyphs.pixel(0, glyphs.height() - 1);
    const int side = glyphs.height();
    auto picture = [&](int index) {
        QImage part = glyphs.copy(index * side, 0, side, side);
        for (int y = 0; y < part.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x) {
                if (line[x] == transparent)
                    line[x] = qRgba(0, 0, 0, 0);
            }
        }
        return part;
    };
    // A strip at least twice as wide as it is high, such as 32 x 16, gives a second square
    // starting at x 16 for the disabled state; a narrower strip gives a null image there.
    setIcon(QIcon(
            new GlyphIconEngine(picture(0), glyphs.width() >= 2 * side ? picture(1) : QImage())));
}
