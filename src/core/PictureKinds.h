#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// The ten picture kinds, told apart by the file's extension alone (in any letter
// case), never by content; their limits, and the texts that tell the user why a
// picture could not be loaded.
namespace PictureKinds {

enum class Decoder { Bmp, Jpeg, Png, Gif, Ico, Wmf, Emf, Tiff };

struct Kind
{
    const char *extension;
    Decoder decoder;
    const char *qtFormat; // the Qt reader that can serve it; null for the metafiles
    bool isMetafile() const { return decoder == Decoder::Wmf || decoder == Decoder::Emf; }
};

// Why a picture was not loaded. The decoder process answers with one of these, never
// with a sentence: the program writes every text the user reads.
enum class Failure : quint32 {
    None = 0,
    UnknownExtension,
    NotFound,
    CannotOpen,
    FileTooLarge,
    NotThisKind,
    Damaged,
    TooLarge,  // with the size the picture claims
    NotLoaded, // the decoder gave no usable answer
    Cancelled, // the user stopped the load
};

QStringList extensions();
// The kind of `extension` (without the dot), or null.
const Kind *find(const QString &extension);

// Pictures past these sizes are refused instead of decoded.
constexpr qint64 MaxPixels = 256LL * 1024 * 1024;
constexpr int MaxSide = 65535;
// No picture within MaxPixels needs a bigger file, not even an uncompressed bitmap.
constexpr qint64 MaxFileBytes = MaxPixels * 4 + 64 * 1024 * 1024;
bool tooLarge(QSize size);

QString unknownExtensionText(const QString &extension);
QString notFoundText(const QString &name);
QString cannotOpenText(const QString &name);
QString fileTooLargeText(const QString &name);
QString notThisKindText(const QString &name, const QString &extension);
QString damagedText(const QString &name);
QString tooLargeText(const QString &name, QSize size);
// The decoder gave no answer: it crashed, ran out of a limit or time, or answered
// nonsense.
QString notLoadedText(const QString &name);

// The text that tells the user about `failure` of the file `name` (extension
// without its dot); empty for None and Cancelled.
QString failureText(Failure failure, const QString &name, const QString &extension, QSize size);

} // namespace PictureKinds
