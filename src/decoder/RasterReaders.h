#pragma once

#include "PictureDecoder.h"

#include <QByteArray>

// The decoders for the two kinds most pictures come in, written straight into the
// caller's rows: libjpeg-turbo into RGB32 (BGRX, CMYK turned into RGB) or
// Grayscale8, libpng into RGB32, premultiplied ARGB32 or Grayscale8. `data` is the
// whole file.
namespace RasterReaders {

enum class Result { Done, Refused };

Result readJpeg(const QByteArray &data, const QString &name, const QString &extension,
        const PictureDecoder::ImageAllocator &allocate, LoadedPicture &out);
Result readPng(const QByteArray &data, const QString &name, const QString &extension,
        const PictureDecoder::ImageAllocator &allocate, LoadedPicture &out);

// True when the JPEG data runs to its end-of-image marker (libjpeg pads a cut-off
// scan with grey and only warns).
bool jpegComplete(const QByteArray &data);

} // namespace RasterReaders
