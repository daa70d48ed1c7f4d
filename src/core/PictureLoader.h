#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

// The result of loading a picture: the image, or the text that tells the user why
// it could not be loaded.
struct LoadedPicture
{
    QImage image;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Loads pictures, choosing the decoder by the file's extension alone (in any letter
// case), never by content: bmp, jpg, jpeg, png, gif, ico, tif, tiff through Qt's
// readers, wmf and emf through metafile renderers drawn at the metafile's own size.
namespace PictureLoader {

QStringList extensions();

// Refuses pictures past these sizes instead of decoding them.
constexpr qint64 MaxPixels = 256LL * 1024 * 1024;
constexpr int MaxSide = 65535;

// Gives a decoder the image its pixel rows go into, once the picture's size and
// format are known: a writable image of that size and format, or a null image to
// refuse. The default allocates it on the heap.
using ImageAllocator = std::function<QImage(QSize size, QImage::Format format)>;
QImage heapImage(QSize size, QImage::Format format);

// Checks what the path alone tells (a known extension, an existing regular file that
// opens), then decodes it.
LoadedPicture load(const QString &path);

// Decodes the picture in the open file `fd` as a picture of kind `extension`; `name`
// is the file name the messages give. Reads the file from its start and never opens
// anything by name.
LoadedPicture decode(int fd, const QString &extension, const QString &name,
        const ImageAllocator &allocate = heapImage);

} // namespace PictureLoader
