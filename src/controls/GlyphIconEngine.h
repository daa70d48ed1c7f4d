#pragma once

#include <QIconEngine>
#include <QImage>

// A tool-button glyph: a small picture of few colours, drawn for every screen scale
// from the one picture. Enlarged by whole factors pixel by pixel (each pixel a
// square of device pixels of its own colour); a size in between is the next larger
// of those, made smaller smoothly.
class GlyphIconEngine : public QIconEngine
{
public:
    // `normal` is shown normally, `disabled` on a disabled button (the normal
    // picture if it is null).
    GlyphIconEngine(const QImage &normal, const QImage &disabled);

    // `size` in device pixels: QIcon asks for the size times the screen's scale.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;

    // The picture of `mode` at `size` device pixels.
    QImage render(const QSize &size, QIcon::Mode mode) const;

private:
    QImage m_normal;
    QImage m_disabled;
};
