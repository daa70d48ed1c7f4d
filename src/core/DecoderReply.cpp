#include "DecoderReply.h"

#include "PictureKinds.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cstring>

namespace DecoderReply {
namespace {

constexpr char Magic[4] = { 'Z', 'F', 'D', 'R' };
constexpr quint32 Version = 1;
constexpr quint32 StatusPicture = 0;
constexpr quint32 StatusRefused = 1;

// magic, version, status, width, height, bytes per line, format, text length
QByteArray header(quint32 status, QSize size, qsizetype bytesPerLine, QImage::Format format,
        quint32 textBytes)
{
    QByteArray out(HeaderBytes, '\0');
    char *p = out.data();
    std::memcpy(p, Magic, 4);
    qToLittleEndian<quint32>(Version, p + 4);
    qToLittleEndian<quint32>(status, p + 8);
    qToLittleEndian<qint32>(size.width(), p + 12);
    qToLittleEndian<qint32>(size.height(), p + 16);
    qToLittleEndian<qint32>(qint32(bytesPerLine), p + 20);
    qToLittleEndian<quint32>(quint32(format), p + 24);
    qToLittleEndian<quint32>(textBytes, p + 28);
    return out;
}

} // namespace

bool acceptedFormat(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied
            || format == QImage::Format_Grayscale8;
}

QByteArray picture(QSize size, qsizetype bytesPerLine, QImage::Format format)
{
    return header(StatusPicture, size, bytesPerLine, format, 0);
}

QByteArray refusal(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > MaxTextBytes)
        utf8 = QStringLiteral("?").toUtf8();
    return header(StatusRefused, QSize(0, 0), 0, QImage::Format_Invalid, quint32(utf8.size()))
            + utf8;
}

std::optional<Reply> parse(const QByteArray &message, qint64 segmentBytes)
{
    if (message.size() < HeaderBytes || std::memcmp(message.constData(), Magic, 4) != 0)
        return std::nullopt;
    const char *p = message.constData();
    if (qFromLittleEndian<quint32>(p + 4) != Version)
        return std::nullopt;
    const quint32 status = qFromLittleEndian<quint32>(p + 8);
    const qint32 width = qFromLittleEndian<qint32>(p + 12);
    const qint32 height = qFromLittleEndian<qint32>(p + 16);
    const qint32 bytesPerLine = qFromLittleEndian<qint32>(p + 20);
    const quint32 format = qFromLittleEndian<quint32>(p + 24);
    const quint32 textBytes = qFromLittleEndian<quint32>(p + 28);
    if (textBytes > MaxTextBytes || message.size() != HeaderBytes + qsizetype(textBytes))
        return std::nullopt;

    Reply reply;
    if (status == StatusRefused) {
        if (textBytes == 0 || width != 0 || height != 0 || bytesPerLine != 0)
            return std::nullopt;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        reply.error = utf8(QByteArrayView(p + HeaderBytes, textBytes));
        if (utf8.hasError())
            return std::nullopt;
        return reply;
    }
    if (status != StatusPicture || textBytes != 0)
        return std::nullopt;
    if (format >= quint32(QImage::NImageFormats) || !acceptedFormat(QImage::Format(format)))
        return std::nullopt;
    const QSize size(width, height);
    if (width <= 0 || height <= 0 || PictureKinds::tooLarge(size))
        return std::nullopt;
    const int depth = QImage::toPixelFormat(QImage::Format(format)).bitsPerPixel();
    const qint64 rowBytes = (qint64(width) * depth + 7) / 8;
    if (bytesPerLine < rowBytes || bytesPerLine % 4 != 0 || bytesPerLine > rowBytes + 64)
        return std::nullopt;
    if (qint64(bytesPerLine) * height != segmentBytes)
        return std::nullopt;
    reply.ok = true;
    reply.size = size;
    reply.bytesPerLine = bytesPerLine;
    reply.format = QImage::Format(format);
    return reply;
}

} // namespace DecoderReply
