#pragma once

#include <QRegion>
#include <QWidget>

class PictureView;
class QPainter;

// The rubber band for rectangles and circles: lies over the view and shows the
// part of the picture under it as a negative (every covered pixel inverted once).
// It takes no mouse input, so presses and moves reach the view beneath.
//
// The band is a child of the view for its place, size and visibility, but the view
// draws it along with the picture: when the band changes, only the pixels that
// enter or leave it are repainted, never the whole band.
class ShapeBand : public QWidget
{
    Q_OBJECT
public:
    enum Shape { Rectangle, Circle };

    explicit ShapeBand(PictureView *view);

    Shape shape() const { return m_shape; }
    void setShape(Shape shape);
    // Gives the band new bounds (in view coordinates) in one step: the view
    // repaints what changed from the old bounds to the new, once. On a scaled
    // screen the bounds have fractions: the band starts at the device pixel of the
    // pointer, not at the logical pixel around it.
    void place(const QRectF &bounds);
    // The bounds as placed; geometry() holds them rounded to logical pixels.
    QRectF bounds() const;

    // Inverts the pixels the band covers; `painter` paints the view, in view
    // coordinates. Draws nothing while the band is hidden.
    void paintNegative(QPainter &painter) const;

protected:
    bool event(QEvent *event) override;

private:
    struct Reach
    {
        QRegion inner; // pixels the band inverts for certain
        QRegion outer; // every pixel it may invert
    };
    Reach reach() const;
    QRectF circleBounds() const;
    void changed();

    PictureView *m_view;
    Shape m_shape = Rectangle;
    Reach m_shown; // what the view shows of the band since its last change
    bool m_placing = false;
    QRectF m_bounds; // as placed, while geometry() still holds them rounded
};
