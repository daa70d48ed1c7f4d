#pragma once

#include "PictureKinds.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

// The decoder process's answer, written to its reply pipe: one fixed-size record
// that says either where the picture is (its rows fill the shared segment) or why
// there is none, as a code; never a text. The parent trusts none of it: parse()
// takes only an answer whose every field is possible and whose picture fills the
// segment exactly.
namespace DecoderReply {

constexpr qsizetype Bytes = 32;

struct Reply
{
    bool ok = false;
    PictureKinds::Failure failure = PictureKinds::Failure::None; // when refused
    QSize size; // when ok; when refused as too large, the size claimed
    qsizetype bytesPerLine = 0; // when ok
    QImage::Format format = QImage::Format_Invalid;
};

// The formats a decoded picture comes in.
bool acceptedFormat(QImage::Format format);
// The failures a decoder may answer with.
bool decoderFailure(PictureKinds::Failure failure);

QByteArray picture(QSize size, qsizetype bytesPerLine, QImage::Format format);
QByteArray refusal(PictureKinds::Failure failure, QSize claimedSize = {});

// The reply in `message`, given the segment's size in bytes; nothing when the
// message is malformed or does not match the segment.
std::optional<Reply> parse(const QByteArray &message, qint64 segmentBytes);

} // namespace DecoderReply
