#pragma once

#include "Component.h"

#include <QImage>
#include <QLineF>
#include <QPointer>
#include <QRegion>
#include <QVector>
#include <QWidget>

class ShapeBand;

// The view: the picture shown at a scale. Only the exposed part is ever drawn,
// straight from the picture, so a far zoomed-in view costs no more memory or time
// than a screenful. Lines drawn on the view invert the pixels they cover; drawing
// the same line again restores them, and every new rendering wipes them all.
// The rubber band of rectangles and circles is drawn by the view too, over the
// picture. Presses, moves and double clicks are passed on as signals in view
// coordinates, exact to the device pixel: on a scaled screen they have fractions.
class PictureView : public QWidget, public Component
{
    Q_OBJECT
public:
    explicit PictureView(QWidget *parent);

    // Shows `picture` at `scale` in a view of `viewSize`; at `unscaled` the
    // picture is drawn pixel for pixel at the top-left corner, otherwise stretched
    // to fill the view. Wipes the lines.
    void render(const QImage &picture, double scale, bool unscaled, const QSize &viewSize);
    // Inverts the pixels of the line from `from` to `to` (a line drawn twice vanishes).
    // The line is a logical pixel wide or more, whatever the screen's scale.
    void invertLine(const QPointF &from, const QPointF &to);
    const QVector<QLineF> &invertedLines() const { return m_lines; }
    // The band drawn over the picture; it tells the view what to repaint.
    void setBand(const ShapeBand *band);

    // What the view shows in the rectangle, as painted on screen (band and lines
    // included).
    QImage grabView(const QRect &rect);

    // Where a mouse event happened on the view, in view coordinates kept in floating
    // point. Qt hands a widget its position rounded to whole logical pixels; the
    // position in the window keeps the device pixel the pointer is on.
    QPointF viewPosition(const QMouseEvent *event) const;

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPointF &at);
    void mouseMove(Qt::KeyboardModifiers shift, const QPointF &at);
    void doubleClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void paintPicture(QPainter &painter, const QRect &exposed) const;
    bool paintDeviceExact(QPainter &painter, const QRect &source) const;
    QRect opaqueArea() const;
    static QRegion lineReach(const QLineF &line);

    QImage m_picture;
    double m_scale = 1.0;
    bool m_unscaled = true;
    bool m_rendered = false; // before the first rendering the view is plain background
    QVector<QLineF> m_lines;
    QPointer<const ShapeBand> m_band;
};
