#pragma once

#include "LoadedPicture.h"

#include <QString>
#include <QStringList>

#include <memory>

class DecoderJob;

// Loads pictures, choosing the decoder by the file's extension alone (in any letter
// case), never by content: bmp, jpg, jpeg, png, gif, ico, tif, tiff, and the wmf
// and emf metafiles drawn at their own size. Decoding runs in the decoder process.
namespace PictureLoader {

QStringList extensions();

// Checks what the path alone tells (a known extension, an existing regular file that
// opens), then has the opened file decoded in the decoder process. The job ends
// through the event loop, also when a check has refused the file already.
std::unique_ptr<DecoderJob> start(const QString &path);

// The same, waited for in a local event loop.
LoadedPicture load(const QString &path);

} // namespace PictureLoader
