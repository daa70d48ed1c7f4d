#include "PictureView.h"

#include "ShapeBand.h"
#include "ViewGeometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <cmath>

PictureView::PictureView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

void PictureView::render(const QImage &picture, double scale, bool unscaled,
                         const QSize &viewSize)
{
    m_picture = picture;
    m_scale = scale;
    m_unscaled = unscaled;
    m_rendered = true;
    m_lines.clear();
    setFixedSize(viewSize);
    update();
}

void PictureView::invertLine(const QPoint &from, const QPoint &to)
{
    if (from == to)
        return;
    const QLine line(from, to);
    // Inverting is its own undo: a line already on the view comes off again.
    if (!m_lines.removeOne(line))
        m_lines.append(line);
    update(lineReach(line));
}

QRegion PictureView::lineReach(const QLine &line)
{
    // A line's pixels lie within a pixel of it: a chain of short boxes along it
    // holds them, so a long slanting line repaints a strip, not all of its bounds.
    constexpr int Stride = 8;
    const QPoint delta = line.p2() - line.p1();
    const int steps = qMax(1, qMax(qAbs(delta.x()), qAbs(delta.y())) / Stride);
    QRegion reach;
    QPoint from = line.p1();
    for (int step = 1; step <= steps; ++step) {
        const QPoint to = line.p1() + delta * step / steps;
        reach += QRect(from, to).normalized().adjusted(-2, -2, 2, 2);
        from = to;
    }
    return reach;
}

void PictureView::setBand(const ShapeBand *band)
{
    m_band = band;
}

QImage PictureView::grabView(const QRect &rect)
{
    return grab(rect).toImage();
}

void PictureView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect exposed = event->rect();
    if (!m_rendered) {
        painter.fillRect(exposed, palette().color(QPalette::Button));
        // The band shows even before the first picture, as a negative of the canvas.
        if (m_band)
            m_band->paintNegative(painter);
        return;
    }
    // White shows only where no picture lies, or through its transparent pixels.
    for (const QRect &background : QRegion(exposed).subtracted(opaqueArea()))
        painter.fillRect(background, Qt::white);
    paintPicture(painter, exposed);
    if (m_band)
        m_band->paintNegative(painter);
    if (!m_lines.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.setPen(QPen(Qt::black, 0));
        for (const QLine &line : std::as_const(m_lines))
            painter.drawLine(line);
    }
}

// The view pixels the picture paints over completely.
QRect PictureView::opaqueArea() const
{
    if (m_picture.isNull() || m_picture.hasAlphaChannel())
        return QRect();
    if (m_unscaled)
        return m_picture.rect();
    // A pixel is the picture's when its centre lies on it; half a pixel off the
    // stretched edge, in case the edge is rounded the other way.
    return QRect(0, 0, int(std::floor(m_picture.width() * m_scale - 0.5)),
                 int(std::floor(m_picture.height() * m_scale - 0.5)));
}

void PictureView::paintPicture(QPainter &painter, const QRect &exposed) const
{
    if (m_picture.isNull())
        return;
    if (m_unscaled) {
        const QRect source = exposed.intersected(m_picture.rect());
        if (!source.isEmpty())
            painter.drawImage(source.topLeft(), m_picture, source);
        return;
    }
    // Take a little more of the picture than the exposed part, so that smoothing
    // at the edges of a partial repaint sees the same neighbours as a full one.
    QRectF source = ViewGeometry::pictureRectOf(exposed, m_scale).adjusted(-2, -2, 2, 2);
    source = source.intersected(QRectF(m_picture.rect()));
    if (source.isEmpty())
        return;
    const QRectF target(source.x() * m_scale, source.y() * m_scale, source.width() * m_scale,
                        source.height() * m_scale);
    painter.save();
    painter.setClipRect(exposed);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture, source);
    painter.restore();
}

void PictureView::mousePressEvent(QMouseEvent *event)
{
    emit mouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void PictureView::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMove(event->modifiers(), event->position().toPoint());
}

void PictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The window system hands over the second press of a double click as this
    // event alone. The left button's double click completes an area first; then,
    // for every button, that second press is an ordinary press.
    if (event->button() == Qt::LeftButton)
        emit doubleClick();
    emit mouseDown(event->button(), event->modifiers(), event->position().toPoint());
}
