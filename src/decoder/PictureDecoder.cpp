#include "PictureDecoder.h"

#include "MetafileRenderer.h"
#include "PictureKinds.h"
#include "RasterReaders.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <cmath>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>

using PictureKinds::Decoder;
using PictureKinds::Kind;

namespace {

// Qt's default of 128 MB refuses an 8000 by 6000 photo (192 MB decoded); the size check
// before decoding keeps pictures within MaxPixels, which at four bytes a pixel is this.
constexpr int AllocationLimitMb = int(PictureKinds::MaxPixels * 4 / (1024 * 1024));

using PictureKinds::Failure;

LoadedPicture refused(Failure failure, QSize claimedSize = {})
{
    return LoadedPicture { QImage(), QString(), failure, claimedSize };
}

std::atomic<quint32> *progressSink = nullptr;

const uchar *bytes(const QByteArray &data)
{
    return reinterpret_cast<const uchar *>(data.constData());
}

// The file, mapped read-only for as long as it is decoded.
class MappedFile
{
public:
    explicit MappedFile(int fd)
    {
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
            return;
        m_size = info.st_size;
        m_opened = true;
        if (m_size == 0 || m_size > PictureKinds::MaxFileBytes)
            return;
        void *at = mmap(nullptr, size_t(m_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (at == MAP_FAILED) {
            m_opened = false;
            return;
        }
        m_data = at;
    }
    ~MappedFile()
    {
        if (m_data)
            munmap(m_data, size_t(m_size));
    }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    bool opened() const { return m_opened; }
    qint64 size() const { return m_size; }
    // The mapped bytes without a copy; valid while this object lives.
    QByteArray bytes() const
    {
        return m_data ? QByteArray::fromRawData(static_cast<const char *>(m_data), qsizetype(m_size))
                      : QByteArray();
    }

private:
    void *m_data = nullptr;
    qint64 m_size = 0;
    bool m_opened = false;
};

// Qt draws a bitmap whose pixel rows run past the end of the file without complaint.
bool bmpComplete(const QByteArray &data)
{
    if (data.size() < 18)
        return false;
    const uchar *p = bytes(data);
    const double pixelsAt = qFromLittleEndian<quint32>(p + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(p + 14);
    double width = 0;
    double height = 0;
    double bitsPerPixel = 0;
    quint32 compression = 0;
    double imageBytes = 0;
    if (infoSize == 12 && data.size() >= 26) {
        width = qFromLittleEndian<quint16>(p + 18);
        height = qFromLittleEndian<quint16>(p + 20);
        bitsPerPixel = qFromLittleEndian<quint16>(p + 24);
    } else if (infoSize >= 40 && data.size() >= 54) {
        width = qFromLittleEndian<qint32>(p + 18);
        height = qAbs(double(qFromLittleEndian<qint32>(p + 22)));
        bitsPerPixel = qFromLittleEndian<quint16>(p + 28);
        compression = qFromLittleEndian<quint32>(p + 30);
        imageBytes = qFromLittleEndian<quint32>(p + 34);
    } else {
        return false;
    }
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (uncompressed) {
        const double rowBytes = std::floor((width * bitsPerPixel + 31) / 32) * 4;
        imageBytes = rowBytes * height;
    }
    return double(data.size()) >= pixelsAt + imageBytes;
}

// Qt shows a GIF whose image data stops short as far as it got; we want all of the
// first image, which is the one shown.
bool gifComplete(const QByteArray &data)
{
    const uchar *p = bytes(data);
    const qsizetype length = data.size();
    if (length < 13)
        return false;
    const auto colourTableBytes = [](uchar flags) {
        return (flags & 0x80) ? qsizetype(3) << ((flags & 0x07) + 1) : qsizetype(0);
    };
    qsizetype pos = 13 + colourTableBytes(p[10]);
    const auto skipSubBlocks = [&]() {
        while (pos < length) {
            const uchar size = p[pos++];
            if (size == 0)
                return true;
            pos += size;
        }
        return false;
    };
    while (pos < length) {
        const uchar block = p[pos++];
        if (block == 0x21) {
            ++pos; // the extension's label
            if (!skipSubBlocks())
                return false;
        } else if (block == 0x2C) {
            if (length - pos < 10)
                return false;
            pos += 9 + colourTableBytes(p[pos + 8]);
            ++pos; // the LZW code size
            return skipSubBlocks();
        } else {
            // A trailer before any image, or something unknown: Qt's reader judges it.
            return true;
        }
    }
    return false;
}

bool complete(Decoder decoder, const QByteArray &data)
{
    switch (decoder) {
    case Decoder::Bmp:
        return bmpComplete(data);
    case Decoder::Jpeg:
        return RasterReaders::jpegComplete(data);
    case Decoder::Gif:
        return gifComplete(data);
    default:
        // Qt's PNG, icon and TIFF readers fail on data that stops short.
        return true;
    }
}

// A GIF that giflib may decode: the signature, a size within bounds and all of the
// first picture's data, with the refusals Qt's reader would give otherwise. False
// with `out` set when refused.
bool gifReady(const QByteArray &data, LoadedPicture &out)
{
    if (data.size() < 13 || !data.startsWith("GIF8")) {
        out = refused(Failure::NotThisKind);
        return false;
    }
    const QSize size(qFromLittleEndian<quint16>(bytes(data) + 6),
            qFromLittleEndian<quint16>(bytes(data) + 8));
    if (PictureKinds::tooLarge(size)) {
        out = refused(Failure::TooLarge, size);
        return false;
    }
    if (!gifComplete(data)) {
        out = refused(Failure::Damaged);
        return false;
    }
    return true;
}

// Rows into the caller's image, when the caller wants its own memory.
LoadedPicture intoAllocated(const QImage &image, const PictureDecoder::ImageAllocator &allocate)
{
    using Plain = QImage (*)(QSize, QImage::Format);
    const Plain *plain = allocate.target<Plain>();
    if (!allocate || (plain && *plain == &PictureDecoder::heapImage))
        return LoadedPicture::loaded(image);
    QImage target = allocate(image.size(), image.format());
    if (target.isNull() || target.size() != image.size() || target.format() != image.format())
        return refused(Failure::TooLarge, image.size());
    const size_t rowBytes = size_t(image.width()) * size_t(image.depth()) / 8;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(target.scanLine(y), image.constScanLine(y), rowBytes);
    return LoadedPicture::loaded(target);
}

LoadedPicture decodeWithQt(const QByteArray &data, const Kind &kind,
        const PictureDecoder::ImageAllocator &allocate)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, kind.qtFormat);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(AllocationLimitMb);
    if (!reader.canRead())
        return refused(Failure::NotThisKind);
    const QSize size = reader.size();
    if (size.isValid() && PictureKinds::tooLarge(size))
        return refused(Failure::TooLarge, size);
    if (!complete(kind.decoder, data))
        return refused(Failure::Damaged);

    // Offered the caller's rows, most of Qt's readers decode straight into them
    // when the picture comes in a format the view paints as it is.
    const QImage::Format native = reader.imageFormat();
    const bool paintable = native == QImage::Format_RGB32
            || native == QImage::Format_ARGB32_Premultiplied;
    QImage image;
    const uchar *offered = nullptr;
    if (size.isValid() && (paintable || native == QImage::Format_Invalid)) {
        image = allocate(size, paintable ? native : QImage::Format_RGB32);
        if (image.isNull())
            return refused(Failure::TooLarge, size);
        offered = image.bits();
    }
    if (!reader.read(&image) || image.isNull())
        return refused(Failure::Damaged);
    if (offered && image.constBits() == offered
            && (image.format() == QImage::Format_RGB32
                    || image.format() == QImage::Format_ARGB32_Premultiplied))
        return LoadedPicture::loaded(image);
    // The reader made a picture of its own: in one of the two formats the view
    // paints without converting, then into the caller's rows.
    image.convertTo(
            image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return intoAllocated(image, allocate);
}

LoadedPicture drawMetafile(
        const QByteArray &data, Decoder decoder, const PictureDecoder::ImageAllocator &allocate)
{
    const MetafileRenderer metafile(
            decoder == Decoder::Wmf ? MetafileRenderer::Kind::Wmf : MetafileRenderer::Kind::Emf,
            data);
    if (!metafile.isMetafile())
        return refused(Failure::NotThisKind);
    if (PictureKinds::tooLarge(metafile.size()))
        return refused(Failure::TooLarge, metafile.size());
    if (!metafile.isComplete() || metafile.size().isEmpty())
        return refused(Failure::Damaged);
    QImage image = allocate(metafile.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return refused(Failure::TooLarge, metafile.size());
    if (!metafile.render(image))
        return refused(Failure::Damaged);
    return LoadedPicture::loaded(image);
}

LoadedPicture decodeData(const QByteArray &data, const Kind &kind,
        const PictureDecoder::ImageAllocator &allocate)
{
    LoadedPicture loaded;
    switch (kind.decoder) {
    case Decoder::Wmf:
    case Decoder::Emf:
        return drawMetafile(data, kind.decoder, allocate);
    case Decoder::Jpeg:
        RasterReaders::readJpeg(data, allocate, loaded);
        return loaded;
    case Decoder::Png:
        RasterReaders::readPng(data, allocate, loaded);
        return loaded;
    case Decoder::Gif:
        if (gifReady(data, loaded)
                && RasterReaders::readGif(data, allocate, loaded) == RasterReaders::GifResult::NotServed)
            break;
        return loaded;
    case Decoder::Tiff:
        if (RasterReaders::readTiff(data, allocate, loaded) == RasterReaders::TiffResult::NotServed)
            break;
        return loaded;
    default:
        break;
    }
    return decodeWithQt(data, kind, allocate);
}

} // namespace

namespace PictureDecoder {

QImage heapImage(QSize size, QImage::Format format)
{
    return QImage(size, format);
}

void prepare(const QString &extension)
{
    const Kind *kind = PictureKinds::find(extension);
    if (!kind || !kind->qtFormat || kind->decoder == Decoder::Jpeg || kind->decoder == Decoder::Png)
        return;
    // Asking an empty reader whether it can read loads the plug-in.
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    QImageReader reader(&empty, kind->qtFormat);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.canRead();
}

LoadedPicture decode(
        int fd, const QString &extension, const QString &name, const ImageAllocator &allocate)
{
    LoadedPicture loaded = refused(Failure::UnknownExtension);
    if (const Kind *kind = PictureKinds::find(extension)) {
        const MappedFile file(fd);
        if (!file.opened())
            loaded = refused(Failure::CannotOpen);
        else if (file.size() > PictureKinds::MaxFileBytes)
            loaded = refused(Failure::FileTooLarge);
        else
            loaded = decodeData(file.bytes(), *kind, allocate);
    }
    if (!loaded.ok() && !name.isEmpty())
        loaded.error = PictureKinds::failureText(loaded.failure, name, extension, loaded.claimedSize);
    return loaded;
}

void setProgressSink(std::atomic<quint32> *sink)
{
    progressSink = sink;
}

void reportRows(qint64 done, qint64 total)
{
    if (progressSink && total > 0)
        progressSink->store(quint32(1 + qBound(qint64(0), done * 1000 / total, qint64(1000))),
                std::memory_order_relaxed);
}

} // namespace PictureDecoder
