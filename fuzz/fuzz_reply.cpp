// The decoder process's answer is untrusted too: whatever the bytes and the segment's
// size, the parser either refuses or returns a reply whose picture fills the segment
// exactly, in a format the view paints, within the size limits.
#include "FuzzSupport.h"

#include "DecoderReply.h"
#include "PictureKinds.h"

#include <QtEndian>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzSupport::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first eight bytes give the segment's size, the rest is the message.
    if (size < 8)
        return 0;
    const qint64 segment = qFromLittleEndian<qint64>(data);
    const QByteArray message = FuzzSupport::bytes(data + 8, size - 8);
    const std::optional<DecoderReply::Reply> reply = DecoderReply::parse(message, segment);
    if (!reply)
        return 0;
    if (!reply->ok) {
        FuzzSupport::check(DecoderReply::decoderFailure(reply->failure), "a refusal without a known reason");
        FuzzSupport::check(reply->failure == PictureKinds::Failure::TooLarge ? !reply->size.isEmpty()
                                                                             : reply->size.isNull(),
                "a size with a refusal that tells none");
        return 0;
    }
    FuzzSupport::check(reply->failure == PictureKinds::Failure::None, "a picture with a refusal's reason");
    FuzzSupport::check(DecoderReply::acceptedFormat(reply->format), "a format the view does not paint");
    FuzzSupport::check(!reply->size.isEmpty() && !PictureKinds::tooLarge(reply->size),
            "a picture past the size limits");
    const int depth = QImage::toPixelFormat(reply->format).bitsPerPixel();
    FuzzSupport::check(reply->bytesPerLine * 8 >= qint64(reply->size.width()) * depth,
            "rows shorter than the picture");
    FuzzSupport::check(qint64(reply->bytesPerLine) * reply->size.height() == segment,
            "a picture that does not fill the segment");
    return 0;
}
