/*
 * Writes and checks the fixed 32-byte record a decoder sends back. record() lays eight 32-bit
 * little-endian fields at four-byte steps, and picture() and refusal() fill it for the two
 * outcomes. parse() reads the same offsets back and rejects any record whose fields contradict one
 * another or the shared segment's size.
 */
#include "DecoderReply.h"

#include <QtEndian>

#include <cstring>

namespace DecoderReply {
namespace {

using PictureKinds::Failure;

constexpr char Magic[4] = { 'Z', 'F', 'D', 'R' };
constexpr quint32 Version = 2;
constexpr quint32 StatusPicture = 0;
constexpr quint32 StatusRefused = 1;

// magic, version, status, width, height, bytes per line, format, failure
QByteArray record(
        quint32 status, QSize size, qsizetype bytesPerLine, quint32 format, Failure failure)
{
    QByteArray out(Bytes, '\0');
    char *p = out.data();
    std::memcpy(p, Magic, 4);
    qToLittleEndian<quint32>(Version, p + 4);
    qToLittleEndian<quint32>(status, p + 8);
    qToLittleEndian<qint32>(size.width(), p + 12);
    qToLittleEndian<qint32>(size.height(), p + 16);
    qToLittleEndian<qint32>(qint32(bytesPerLine), p + 20);
    qToLittleEndian<quint32>(format, p + 24);
    qToLittleEndian<quint32>(quint32(failure), p + 28);
    return out;
}

} // namespace

bool acceptedFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied
            || format == QImage::Format_Grayscale8;
}

bool decoderFailure(Failure failure)
{
    // Only these reasons count as a decoder's answer; any other Failure value, None included,
    // makes a refusal malformed in parse().
    switch (failure) {
    case Failure::UnknownExtension:
    case Failure::CannotOpen:
    case Failure::FileTooLarge:
    case Failure::NotThisKind:
    case Failure::Damaged:
    case Failure::TooLarge:
        return true;
    default:
        return false;
    }
}

QByteArray picture(QSize size, qsizetype bytesPerLine, QImage::Format format)
{
    return record(StatusPicture, size, bytesPerLine, quint32(format), Failure::None);
}

QByteArray refusal(Failure failure, QSize claimedSize)
{
    // Other refusals, and a TooLarge without a valid size, carry 0×0, which is exactly what
    // parse() demands of them.
    if (failure != Failure::TooLarge || !claimedSize.isValid())
        claimedSize = QSize(0, 0);
    return record(StatusRefused, claimedSize, 0, 0, failure);
}

std::optional<Reply> parse(const QByteArray &message, qint64 segmentBytes)
{
    if (message.size() != Bytes || std::memcmp(message.constData(), Magic, 4) != 0)
        return std::nullopt;
    const char *p = message.constData();
    if (qFromLittleEndian<quint32>(p + 4) != Version)
        return std::nullopt;
    const quint32 status = qFromLittleEndian<quint32>(p + 8);
    const qint32 width = qFromLittleEndian<qint32>(p + 12);
    const qint32 height = qFromLittleEndian<qint32>(p + 16);
    const qint32 bytesPerLine = qFromLittleEndian<qint32>(p + 20);
    const quint32 format = qFromLittleEndian<quint32>(p + 24);
    const auto failure = Failure(qFromLittleEndian<quint32>(p + 28));

    Reply reply;
    if (status == StatusRefused) {
        if (!decoderFailure(failure) || bytesPerLine != 0 || format != 0 || width < 0 || height < 0)
            return std::nullopt;
        // Only a picture too large to load tells its size (the user is shown it).
        const QSize claimed(width, height);
        // TooLarge must claim a non-empty size, and every other refusal exactly 0×0: CannotOpen
        // with 0×0 passes, with 5×0 it fails.
        if (failure == Failure::TooLarge ? claimed.isEmpty() : !claimed.isNull())
            return std::nullopt;
        reply.failure = failure;
        reply.size = claimed;
        return reply;
    }
    if (status != StatusPicture || failure != Failure::None)
        return std::nullopt;
    // The range check comes first, so an out-of-range number is never cast to QImage::Format and
    // used.
    if (format >= quint32(QImage::NImageFormats) || !acceptedFormat(QImage::Format(format)))
        return std::nullopt;
    const QSize size(width, height);
    if (width <= 0 || height <= 0 || PictureKinds::tooLarge(size))
        return std::nullopt;
    const int depth = QImage::toPixelFormat(QImage::Format(format)).bitsPerPixel();
    // Rows are rounded up to whole bytes; 10 pixels need 10 bytes in Grayscale8 and 40 in RGB32.
    const qint64 rowBytes = (qint64(width) * depth + 7) / 8;
    // Lines may be padded to a multiple of four by at most 64 bytes: for width 10 in Grayscale8,
    // 12 through 72 pass.
    if (bytesPerLine < rowBytes || bytesPerLine % 4 != 0 || bytesPerLine > rowBytes + 64)
        return std::nullopt;
    // The rows must fill the segment exactly; 10 rows of 12 bytes need a 120-byte segment.
    if (qint64(bytesPerLine) * height != segmentBytes)
        return std::nullopt;
    reply.ok = true;
    reply.size = size;
    reply.bytesPerLine = bytesPerLine;
    reply.format = QImage::Format(format);
    return reply;
}

} // namespace DecoderReply
