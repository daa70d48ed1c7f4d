#include "ShapeBand.h"

#include "PictureView.h"

#include <QEvent>
#include <QPainter>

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

void ShapeBand::place(const QRect &bounds)
{
    // A move and a resize come as two events; the view is told once, about the
    // difference between the old bounds and the new.
    m_placing = true;
    setGeometry(bounds);
    m_placing = false;
    changed();
}

QRect ShapeBand::circleBounds() const
{
    // A circle as wide as the smaller side, centred, as the shape control draws it.
    const QRect bounds = geometry();
    const int side = qMin(bounds.width(), bounds.height());
    return QRect(bounds.x() + (bounds.width() - side) / 2,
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
        painter.drawRect(geometry());
    else
        painter.drawEllipse(circleBounds());
    painter.restore();
}

ShapeBand::Reach ShapeBand::reach() const
{
    if (!isVisible() || geometry().isEmpty())
        return {};
    if (m_shape == Rectangle)
        return {QRegion(geometry()), QRegion(geometry())};
    // The painter's circle and the region's differ by a pixel here and there on
    // the rim: a ring of two pixels each side holds both.
    const QRect circle = circleBounds();
    const QRect inside = circle.adjusted(2, 2, -2, -2);
    return {inside.isEmpty() ? QRegion() : QRegion(inside, QRegion::Ellipse),
            QRegion(circle.adjusted(-2, -2, 2, 2), QRegion::Ellipse).intersected(circle)};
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
