#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Side-by-side figures for opening pictures: the floor (the bare decoding library
// into a buffer of its own), the decoders in this process, and the decoder process.
namespace LoaderFigures {

// Smooth colour gradients with a little sensor noise: compresses like a photo. With
// `alpha`, transparency grows from the left edge to the right.
QImage photoLike(QSize size, bool alpha);

// Writes the pictures the table is made from into `folder`.
int makePictures(const QString &folder);
// In a process of its own: one measurement, "key value" lines on standard output.
int measure(const QString &how, const QString &file, int argc, char **argv);
// Runs the measurements (each in a process started from `self`) and prints the table.
int table(const QString &self, const QString &folder);

} // namespace LoaderFigures
