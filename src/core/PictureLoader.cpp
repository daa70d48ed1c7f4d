#include "PictureLoader.h"

#include "DecoderProcess.h"
#include "PictureKinds.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace PictureLoader {

QStringList extensions()
{
    return PictureKinds::extensions();
}

LoadedPicture load(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString extension = info.suffix();
    const PictureKinds::Kind *kind = PictureKinds::find(extension);
    // TIFF needs Qt's image-format plug-ins; without them the kind is unknown here.
    if (!kind
            || (kind->decoder == PictureKinds::Decoder::Tiff
                    && !QImageReader::supportedImageFormats().contains(kind->qtFormat)))
        return LoadedPicture { QImage(), PictureKinds::unknownExtensionText(extension) };

    if (!info.exists())
        return LoadedPicture { QImage(), PictureKinds::notFoundText(name) };
    // A folder or a pipe would fail to open or wait for a writer forever.
    if (!info.isFile())
        return LoadedPicture { QImage(), PictureKinds::cannotOpenText(name) };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LoadedPicture { QImage(), PictureKinds::cannotOpenText(name) };
    if (file.size() > PictureKinds::MaxFileBytes)
        return LoadedPicture { QImage(), PictureKinds::fileTooLargeText(name) };
    return DecoderProcess::decode(file.handle(), extension, name);
}

} // namespace PictureLoader
