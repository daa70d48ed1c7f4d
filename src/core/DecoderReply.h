#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// The decoder process's answer, written to its reply pipe: a fixed header, then
// either nothing (the pixels are in the shared segment) or the text of a refusal.
// The parent trusts none of it: parse() takes only an answer whose every field is
// possible and whose picture fills the segment exactly.
namespace DecoderReply {

constexpr qsizetype HeaderBytes = 32;
constexpr qsizetype MaxTextBytes = 4096;

struct Reply
{
    bool ok = false;
    QString error;                // when refused: why, for the error box
    QSize size;                   // when ok
    qsizetype bytesPerLine = 0;   // when ok
    QImage::Format format = QImage::Format_Invalid;
};

// The formats a decoded picture comes in.
bool acceptedFormat(QImage::Format format);

QByteArray picture(QSize size, qsizetype bytesPerLine, QImage::Format format);
QByteArray refusal(const QString &text);

// The reply in `message`, given the segment's size in bytes; nothing when the
// message is malformed or does not match the segment.
std::optional<Reply> parse(const QByteArray &message, qint64 segmentBytes);

} // namespace DecoderReply
