#include "ShapeBand.h"

#include "PictureView.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

ShapeBand::ShapeBand(PictureView *view) : QWidget(view), m_view(view)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // The view draws the band; the window system must neither draw it nor repaint
    // the view under all of its old and new bounds at every move.
    setAttribute(Qt::WA_DontShowOnScreen);
    setEnabled(false);
    hide();
    view->setBand(this);
}

void ShapeBand::setShape(Shape shape)
{
    if (m_shape == shape)
        return;
    m_shape = shape;
    changed();
}

void ShapeBand::place(const QRectF &bounds)
{
    // A move and a resize come as two events; the view is told once, about the
    // difference between the old bounds and the new.
    m_placing = true;
    setGeometry(bounds.toRect());
    m_bounds = bounds;
    m_placing = false;
    changed();
}

QRectF ShapeBand::bounds() const
{
    return QRectF(geometry()) == m_bounds.toRect() ? m_bounds : QRectF(geometry());
}

QRectF ShapeBand::circleBounds() const
{
    // A circle as wide as the smaller side, centred, as the shape control draws it.
    const QRectF bounds = this->bounds();
    const double side = qMin(bounds.width(), bounds.height());
    return QRectF(bounds.x() + (bounds.width() - side) / 2,
            bounds.y() + (bounds.height() - side) / 2, side, side);
}

void ShapeBand::paintNegative(QPainter &painter) const
{
    if (!isVisible())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    if (m_shape == Rectangle)
        painter.drawRect(bounds());
    else
        painter.drawEllipse(circleBounds());
    painter.restore();
}

ShapeBand::Reach ShapeBand::reach() const
{
    const QRectF bounds = this->bounds();
    if (!isVisible() || bounds.isEmpty())
        return {};
    // Whole logical pixels: those wholly inside the band, and those it touches.
    const auto inner = [](const QRectF &r) {
        const QPoint from(int(std::ceil(r.left())), int(std::ceil(r.top())));
        const QPoint to(int(std::floor(r.right())), int(std::floor(r.bottom())));
        return QRect(from, QSize(to.x() - from.x(), to.y() - from.y()));
    };
    if (m_shape == Rectangle) {
        const QRect in = inner(bounds);
        return { in.isEmpty() ? QRegion() : QRegion(in), QRegion(bounds.toAlignedRect()) };
    }
    // The painter's circle and the region's differ by a pixel here and there on
    // the rim: a ring of two pixels each side holds both.
    const QRectF circle = circleBounds();
    const QRect inside = inner(circle).adjusted(2, 2, -2, -2);
    const QRect outside = circle.toAlignedRect();
    return { inside.isEmpty() ? QRegion() : QRegion(inside, QRegion::Ellipse),
        QRegion(outside.adjusted(-2, -2, 2, 2), QRegion::Ellipse).intersected(outside) };
}

void ShapeBand::changed()
{
    const Reach now = reach();
    // A pixel changes only if it may be in one band and is not surely in the other.
    m_view->update(m_shown.outer.subtracted(now.inner).united(now.outer.subtracted(m_shown.inner)));
    m_shown = now;
}

bool ShapeBand::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (!m_placing)
            changed();
        break;
    case QEvent::Show:
    case QEvent::Hide:
        changed();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}
