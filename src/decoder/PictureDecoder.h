#pragma once

#include "LoadedPicture.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>

// Decodes a picture from an open file, in the process that calls it: the decoder
// process runs this behind its sandbox, the benchmark and the tests call it
// directly. The file is mapped, never read whole into a copy, and the pixel rows
// are written once, straight into the image the caller allocates.
namespace PictureDecoder {

// Gives a decoder the image its rows go into, once the picture's size and format
// are known: a writable image of that size and format, or a null image to refuse.
using ImageAllocator = std::function<QImage(QSize size, QImage::Format format)>;
QImage heapImage(QSize size, QImage::Format format);

// Loads from disk what decoding `extension` needs (Qt's reader plug-in for the
// kinds Qt decodes), so that decoding itself opens no file.
void prepare(const QString &extension);

// Decodes the picture in `fd` as a picture of kind `extension`. Reads from the
// file's start, opens nothing by name. The image is RGB32, premultiplied ARGB32
// for pictures with alpha, or Grayscale8 for grey JPEG and PNG pictures. A refusal
// gives its failure; its text names the file `name` (empty: no text is made).
LoadedPicture decode(int fd, const QString &extension, const QString &name,
        const ImageAllocator &allocate = heapImage);

// How far the decoding has got, for whoever watches it: 0 while nothing is known
// (metafiles, and the kinds Qt's readers decode), otherwise 1 + the thousandths of
// the rows done. Nowhere by default.
void setProgressSink(std::atomic<quint32> *sink);
void reportRows(qint64 done, qint64 total);

} // namespace PictureDecoder
