#pragma once

#include "PictureDecoder.h"

#include <QByteArray>

// The decoders for the two kinds most pictures come in, written straight into the
// caller's rows: libjpeg-turbo into RGB32 (BGRX, CMYK turned into RGB) or
// Grayscale8, libpng into RGB32, premultiplied ARGB32 or Grayscale8. `data` is the
// whole file.
namespace RasterReaders {

enum class Result { Done, Refused };

// A refusal comes back as its failure (and the size claimed), without a text.
Result readJpeg(const QByteArray &data, const PictureDecoder::ImageAllocator &allocate,
        LoadedPicture &out);
Result readPng(const QByteArray &data, const PictureDecoder::ImageAllocator &allocate,
        LoadedPicture &out);

// GIF through giflib, the first picture straight into RGB32 rows (premultiplied
// ARGB32 when it names a transparent colour), as Qt's reader shows it. NotServed
// for what Qt's reader draws in ways of its own (a first picture that does not
// fill the screen, no colour table, or colours past the table): Qt's reader
// decodes those.
enum class GifResult { Done, Refused, NotServed };
GifResult readGif(const QByteArray &data, const PictureDecoder::ImageAllocator &allocate,
        LoadedPicture &out);

// TIFF through libtiff, eight-bit RGB in strips straight into RGB32 rows, as Qt's
// reader shows it. NotServed for everything else (and for what libtiff cannot
// open), which Qt's reader decodes.
enum class TiffResult { Done, Refused, NotServed };
TiffResult readTiff(const QByteArray &data, const PictureDecoder::ImageAllocator &allocate,
        LoadedPicture &out);

// True when the JPEG data runs to its end-of-image marker (libjpeg pads a cut-off
// scan with grey and only warns).
bool jpegComplete(const QByteArray &data);

} // namespace RasterReaders
