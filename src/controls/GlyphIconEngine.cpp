/*
 * Draws a small picture as an icon at any asked size; pixmap and paint both go through render,
 * which picks the normal or disabled picture, enlarges it by a whole factor with each pixel copied
 * to a square, then smooths it down when the size lies between factors.
 */
#include "GlyphIconEngine.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>

GlyphIconEngine::GlyphIconEngine(const QImage &normal, const QImage &disabled)
    : m_normal(normal)
    , m_disabled(disabled.isNull() ? normal : disabled)
{ }

QImage GlyphIconEngine::render(const QSize &size, QIcon::Mode mode) const
{
    const QImage &picture = mode == QIcon::Disabled ? m_disabled : m_normal;
    if (picture.isNull() || size.isEmpty())
        return QImage();
    // The smallest whole factor that covers both sides: a 16×16 picture asked at 40×40 gives
    // ratios of 2.5, so factor 3, a blocky 48×48 smoothed down to 40×40; at 32×32 factor 2 fits
    // exactly and is returned as it is.
    const int factor = qMax(1,
            int(std::ceil(qMax(double(size.width()) / picture.width(),
                    double(size.height()) / picture.height()))));
    const QImage whole = picture.scaled(
            picture.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (whole.size() == size)
        return whole;
    return whole.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QPixmap GlyphIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State)
{
    return QPixmap::fromImage(render(size, mode));
}

void GlyphIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State)
{
    // Render in device pixels so a scaled screen gets a sharp picture; the ratio set on the pixmap
    // makes it fill `rect` in logical pixels.
    const qreal ratio = painter->device()->devicePixelRatio();
    QPixmap pixmap = QPixmap::fromImage(render(rect.size() * ratio, mode));
    pixmap.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, pixmap);
}

QSize GlyphIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    return size;
}

QList<QSize> GlyphIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    return { m_normal.size() };
}

QIconEngine *GlyphIconEngine::clone() const
{
    return new GlyphIconEngine(m_normal, m_disabled);
}

QString GlyphIconEngine::key() const
{
    return QStringLiteral("zonefold-glyph");
}
