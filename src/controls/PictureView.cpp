#include "PictureView.h"

#include "ShapeBand.h"
#include "ViewGeometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <cmath>
#include <vector>

PictureView::PictureView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setAccessibleName(QStringLiteral("画像"));
}

void PictureView::render(const QImage &picture, double scale, bool unscaled,
                         const QSize &viewSize)
{
    m_picture = picture;
    m_scale = scale;
    m_unscaled = unscaled;
    m_rendered = true;
    m_lines.clear();
    setAccessibleDescription(picture.isNull() ? QString()
                                              : QStringLiteral("%1 × %2 ピクセル")
                                                        .arg(picture.width())
                                                        .arg(picture.height()));
    setFixedSize(viewSize);
    update();
}

void PictureView::invertLine(const QPointF &from, const QPointF &to)
{
    if (from == to)
        return;
    const QLineF line(from, to);
    // Inverting is its own undo: a line already on the view comes off again.
    if (!m_lines.removeOne(line))
        m_lines.append(line);
    update(lineReach(line));
}

QRegion PictureView::lineReach(const QLineF &line)
{
    // A line's pixels lie within a pixel of it (two at a scale, where it is wider): a
    // chain of short boxes along it holds them, so a long slanting line repaints a
    // strip, not all of its bounds.
    constexpr double Stride = 8;
    const QPointF delta = line.p2() - line.p1();
    const int steps = qMax(1, int(qMax(qAbs(delta.x()), qAbs(delta.y())) / Stride));
    QRegion reach;
    QPointF from = line.p1();
    for (int step = 1; step <= steps; ++step) {
        const QPointF to = line.p1() + delta * step / steps;
        reach += QRectF(from, to).normalized().toAlignedRect().adjusted(-2, -2, 2, 2);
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
        // A cosmetic pen's width counts device pixels: a hairline on a scaled screen
        // unless it is made as wide as a logical pixel.
        const qreal ratio = painter.device()->devicePixelRatio();
        QPen pen(Qt::black, ratio > 1 ? std::ceil(ratio) : 0);
        pen.setCosmetic(true);
        painter.setPen(pen);
        for (const QLineF &line : std::as_const(m_lines))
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
        if (!source.isEmpty() && !paintDeviceExact(painter, source))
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

// At a fractional screen scale Qt gives each device pixel the picture pixel under
// its centre, while the pointer's position is the device pixel's top-left corner, so
// a click would name the pixel left of or above the one it is on. Here each device
// pixel shows the picture pixel a click on it names. At whole scales the two agree
// and Qt draws (false is returned).
bool PictureView::paintDeviceExact(QPainter &painter, const QRect &source) const
{
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale)
        return false;
    const double sx = toDevice.m11();
    const double sy = toDevice.m22();
    if (sx == std::floor(sx) && sy == std::floor(sy))
        return false;
    const QRect target = toDevice.mapRect(QRectF(source)).toAlignedRect();
    // Device pixel d lies at view coordinate (d - offset) / scale.
    const auto pictureIndex = [](int from, int count, double scale, double offset, int first,
                                      int last) {
        std::vector<int> index(size_t(qMax(0, count)));
        for (int i = 0; i < count; ++i)
            index[size_t(i)] = qBound(first, int(std::trunc((from + i - offset) / scale)), last);
        return index;
    };
    // A device pixel on the edge of the exposed part may show the picture pixel
    // beyond it, as it does when the whole view is painted.
    const QRect near = source.adjusted(-1, -1, 1, 1).intersected(m_picture.rect());
    const std::vector<int> columns = pictureIndex(
            target.x(), target.width(), sx, toDevice.dx(), near.left(), near.right());
    const std::vector<int> rows = pictureIndex(
            target.y(), target.height(), sy, toDevice.dy(), near.top(), near.bottom());
    const QImage part = m_picture.copy(near).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage device(target.size(), QImage::Format_ARGB32_Premultiplied);
    if (device.isNull())
        return false;
    for (int y = 0; y < target.height(); ++y) {
        const auto *from
                = reinterpret_cast<const QRgb *>(part.constScanLine(rows[size_t(y)] - near.top()));
        auto *to = reinterpret_cast<QRgb *>(device.scanLine(y));
        for (int x = 0; x < target.width(); ++x)
            to[x] = from[columns[size_t(x)] - near.left()];
    }
    painter.save();
    // Drawn in device pixels, one for one.
    painter.setWorldTransform(toDevice.inverted() * painter.worldTransform());
    painter.drawImage(target.topLeft(), device);
    painter.restore();
    return true;
}

QPointF PictureView::viewPosition(const QMouseEvent *event) const
{
    // An event that came through the window carries the position in the window as
    // its scene position. One sent to the view itself carries the view's own
    // position there instead, which then lies off by more than Qt's rounding.
    const QPointF exact = event->scenePosition() - QPointF(mapTo(window(), QPoint(0, 0)));
    const QPointF rounding = exact - event->position();
    if (qAbs(rounding.x()) < 1 && qAbs(rounding.y()) < 1)
        return exact;
    return event->position();
}

void PictureView::mousePressEvent(QMouseEvent *event)
{
    emit mouseDown(event->button(), event->modifiers(), viewPosition(event));
}

void PictureView::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMove(event->modifiers(), viewPosition(event));
}

void PictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The window system hands over the second press of a double click as this
    // event alone. The left button's double click completes an area first; then,
    // for every button, that second press is an ordinary press.
    if (event->button() == Qt::LeftButton)
        emit doubleClick();
    emit mouseDown(event->button(), event->modifiers(), viewPosition(event));
}
