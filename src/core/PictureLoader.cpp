/*
 * Runs the checks the path alone allows, in this order: extension, existence, file type, opening,
 * size. A refused file still comes back as a DecoderJob holding a ready result, so callers handle
 * every outcome the same way.
 */
#include "PictureLoader.h"

#include "DecoderJob.h"
#include "PictureKinds.h"

#include <QFile>
#include <QFileInfo>

namespace PictureLoader {

using PictureKinds::Failure;

QStringList extensions()
{
    return PictureKinds::extensions();
}

std::unique_ptr<DecoderJob> start(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString extension = info.suffix();
    const auto refused = [&](Failure failure) {
        return std::make_unique<DecoderJob>(LoadedPicture::refused(failure, name, extension));
    };
    if (!PictureKinds::find(extension))
        return refused(Failure::UnknownExtension);

    if (!info.exists())
        return refused(Failure::NotFound);
    // A folder or a pipe would fail to open or wait for a writer forever.
    if (!info.isFile())
        return refused(Failure::CannotOpen);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(Failure::CannotOpen);
    // The size is read from the file opened here, not looked up again by name.
    if (file.size() > PictureKinds::MaxFileBytes)
        return refused(Failure::FileTooLarge);
    // The job gets the handle of this open file; the QFile closes it when this function returns.
    return std::make_unique<DecoderJob>(file.handle(), extension, name);
}

LoadedPicture load(const QString &path)
{
    const std::unique_ptr<DecoderJob> job = start(path);
    job->waitForFinished();
    return job->result();
}

} // namespace PictureLoader
