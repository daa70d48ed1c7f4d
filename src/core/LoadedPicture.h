#pragma once

#include "PictureKinds.h"

#include <QImage>
#include <QSize>
#include <QString>

// The result of loading a picture: the image, or why there is none and the text
// that tells the user so.
struct LoadedPicture
{
    QImage image;
    QString error; // for the error box; empty when loaded or cancelled
    PictureKinds::Failure failure = PictureKinds::Failure::None;
    QSize claimedSize; // the size a picture too large to load claims

    bool ok() const { return failure == PictureKinds::Failure::None; }
    bool cancelled() const { return failure == PictureKinds::Failure::Cancelled; }

    static LoadedPicture loaded(const QImage &image) { return LoadedPicture { image, {}, {}, {} }; }
    // A refusal, its text composed for the file `name` of kind `extension`.
    static LoadedPicture refused(PictureKinds::Failure failure, const QString &name,
            const QString &extension, QSize claimedSize = {})
    {
        return LoadedPicture { QImage(),
            PictureKinds::failureText(failure, name, extension, claimedSize), failure,
            claimedSize };
    }
};
