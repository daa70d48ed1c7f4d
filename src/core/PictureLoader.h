#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// The result of loading a picture: the image, or the text that tells the user why
// it could not be loaded.
struct LoadedPicture
{
    QImage image;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Loads pictures, choosing the decoder by the file's extension alone (in any letter
// case), never by content: bmp, jpg, jpeg, png, gif, ico, tif, tiff, and the wmf
// and emf metafiles drawn at their own size. Decoding runs in the decoder process.
namespace PictureLoader {

QStringList extensions();

// Checks what the path alone tells (a known extension, an existing regular file that
// opens), then has the opened file decoded in the decoder process.
LoadedPicture load(const QString &path);

} // namespace PictureLoader
