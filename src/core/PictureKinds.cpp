/*
 * Maps each extension to its decoder through a fixed table of ten entries, searched in order after
 * lowercasing, and holds the size limits and the user texts for each failure. failureText is the
 * one switch that turns a Failure into its text: None and Cancelled give an empty string, and
 * NotLoaded falls through to the generic text, as would any value the switch does not name.
 */
#include "PictureKinds.h"

namespace PictureKinds {
namespace {

// JPEG and TIFF each have two extensions sharing one decoder; the metafiles have no Qt format. The
// order here is the order extensions() returns.
constexpr Kind Kinds[] = {
    { "bmp", Decoder::Bmp, "bmp" },
    { "jpg", Decoder::Jpeg, "jpeg" },
    { "jpeg", Decoder::Jpeg, "jpeg" },
    { "png", Decoder::Png, "png" },
    { "gif", Decoder::Gif, "gif" },
    { "ico", Decoder::Ico, "ico" },
    { "wmf", Decoder::Wmf, nullptr },
    { "emf", Decoder::Emf, nullptr },
    { "tif", Decoder::Tiff, "tiff" },
    { "tiff", Decoder::Tiff, "tiff" },
};

} // namespace

QStringList extensions()
{
    QStringList list;
    for (const Kind &kind : Kinds)
        list << QString::fromLatin1(kind.extension);
    return list;
}

const Kind *find(const QString &extension)
{
    // Lowercasing first lets "PNG" find "png"; toLatin1 turns a character outside Latin-1 into
    // '?', which no entry matches.
    const QByteArray lower = extension.toLower().toLatin1();
    for (const Kind &kind : Kinds) {
        if (lower == kind.extension)
            return &kind;
    }
    return nullptr;
}

bool tooLarge(QSize size)
{
    // The product is taken in 64 bits because 65535×65535 overflows int. Example: 20000×20000 is
    // 400,000,000, past MaxPixels (268,435,456), so it is refused although each side is within
    // MaxSide.
    return size.width() > MaxSide || size.height() > MaxSide
            || qint64(size.width()) * size.height() > MaxPixels;
}

QString unknownExtensionText(const QString &extension)
{
    return QStringLiteral("拡張子 .%1 の画像形式は処理できません").arg(extension);
}

QString notFoundText(const QString &name)
{
    return QStringLiteral("ファイル %1 が見つかりません").arg(name);
}

QString cannotOpenText(const QString &name)
{
    return QStringLiteral("ファイル %1 を開けません").arg(name);
}

QString fileTooLargeText(const QString &name)
{
    return QStringLiteral("ファイル %1 が大きすぎます").arg(name);
}

QString notThisKindText(const QString &name, const QString &extension)
{
    return QStringLiteral("%1 は .%2 の画像として読めません").arg(name, extension);
}

QString damagedText(const QString &name)
{
    return QStringLiteral("画像 %1 は途中で切れているか壊れています").arg(name);
}

QString tooLargeText(const QString &name, QSize size)
{
    return QStringLiteral("画像 %1 が大きすぎます (%2×%3)")
            .arg(name, QString::number(size.width()), QString::number(size.height()));
}

QString notLoadedText(const QString &name)
{
    return QStringLiteral("画像 %1 を読み込めませんでした").arg(name);
}

QString failureText(Failure failure, const QString &name, const QString &extension, QSize size)
{
    switch (failure) {
    case Failure::None:
    case Failure::Cancelled:
        return QString();
    case Failure::UnknownExtension:
        return unknownExtensionText(extension);
    case Failure::NotFound:
        return notFoundText(name);
    case Failure::CannotOpen:
        return cannotOpenText(name);
    case Failure::FileTooLarge:
        return fileTooLargeText(name);
    case Failure::NotThisKind:
        return notThisKindText(name, extension);
    case Failure::Damaged:
        return damagedText(name);
    case Failure::TooLarge:
        return tooLargeText(name, size);
    case Failure::NotLoaded:
        break;
    }
    // Reached for NotLoaded and for any value outside the cases above.
    return notLoadedText(name);
}

} // namespace PictureKinds
