// The decoder process: decodes the one picture it is given on standard input, as
// a picture of the kind its first argument names, into the shared segment on
// descriptor 3, and answers on standard output. It is started by the program for
// every picture the user opens, and runs sandboxed from before the first byte of
// the picture is read to its end.
//   zonefold-decoder <extension> <file name for messages> [--misbehave=crash|hang|hog|open]

#include "DecoderReply.h"
#include "FontBroker.h"
#include "PictureDecoder.h"
#include "PictureKinds.h"
#include "Sandbox.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <dlfcn.h>
#include <iconv.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

constexpr int PictureFd = 0;
constexpr int ReplyFd = 1;
constexpr int SegmentFd = 3;
constexpr int FontFd = 4;

bool sandboxed = false;

// Shared memory pages cost more to come by than private ones, and a large picture
// needs tens of thousands: a thread of its own makes them ready, ahead of the rows
// the decoder writes, while the decoder works (a fault for every page as rows
// arrive costs twice as much, all of it on the decoder's time).
void prepareAhead(char *data, size_t length)
{
    static constexpr size_t Chunk = 2 << 20;
    if (length < 4 * Chunk)
        return;
    std::thread([data, length] {
        for (size_t at = 0; at < length; at += Chunk) {
            const size_t part = qMin(Chunk, length - at);
#ifdef MADV_POPULATE_WRITE
            if (madvise(data + at, part, MADV_POPULATE_WRITE) == 0)
                continue;
#endif
            // Reading a page of shared memory makes it as well, and leaves the
            // decoder's rows as they are.
            for (size_t page = 0; page < part; page += 4096)
                static_cast<void>(*static_cast<volatile const char *>(data + at + page));
        }
    }).detach();
}

// The picture's rows go straight into the shared segment, sized to fit them. A
// decoder that asks again (its first guess at the format was wrong) gets the
// segment anew; the answer describes the last picture given.
QImage segmentImage(QSize size, QImage::Format format)
{
    static void *given = nullptr;
    static size_t givenLength = 0;
    if (size.isEmpty())
        return {};
    if (given) {
        munmap(given, givenLength);
        given = nullptr;
    }
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
    const size_t length = size_t(bytesPerLine) * size_t(size.height());
    if (ftruncate(SegmentFd, 0) != 0 || ftruncate(SegmentFd, off_t(length)) != 0)
        return {};
    void *data = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, SegmentFd, 0);
    if (data == MAP_FAILED)
        return {};
    prepareAhead(static_cast<char *>(data), length);
    given = data;
    givenLength = length;
    return QImage(static_cast<uchar *>(data), size.width(), size.height(), bytesPerLine, format);
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

[[noreturn]] void answer(const QByteArray &reply)
{
    _exit(writeAll(ReplyFd, reply) ? 0 : 1);
}

// What the metafiles' text needs, ready before the sandbox closes: fontconfig's
// configuration and Qt's font list (the font files themselves the parent opens),
// and the C library's converters between the text encodings the EMF libraries use,
// which it would otherwise load from disk at the first conversion. The converters
// stay open so that they stay loaded.
void prepareMetafiles()
{
    FcInit();
    QFontDatabase::families();
    const char *const encodings[] = { "UTF-16LE", "UTF-32LE", "LATIN1" };
    for (const char *encoding : encodings) {
        iconv_open("UTF-8", encoding);
        iconv_open(encoding, "UTF-8");
    }
}

void misbehave(const char *what)
{
    if (std::strcmp(what, "crash") == 0) {
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    } else if (std::strcmp(what, "hang") == 0) {
        for (volatile unsigned long spin = 0;; spin = spin + 1) {
        }
    } else if (std::strcmp(what, "hog") == 0) {
        for (;;) {
            auto *block = static_cast<volatile char *>(std::malloc(64 << 20));
            if (!block)
                std::abort();
            block[0] = 1;
        }
    } else if (std::strcmp(what, "open") == 0) {
        const int fd = open("/etc/hostname", O_RDONLY);
        if (fd >= 0)
            answer(DecoderReply::refusal(QStringLiteral("opened a file by name")));
    }
}

} // namespace

// Font files come through the parent once the sandbox is closed; this takes the
// place of FreeType's own for every caller in the process (Qt's text drawing and
// the EMF converter's glyph lookup).
extern "C" FT_Error FT_New_Face(FT_Library library, const char *path, FT_Long index, FT_Face *face)
{
    if (!sandboxed) {
        using Open = FT_Error (*)(FT_Library, const char *, FT_Long, FT_Face *);
        static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "FT_New_Face"));
        return real ? real(library, path, index, face) : FT_Err_Cannot_Open_Resource;
    }
    const int fd = FontBroker::request(FontFd, QByteArray(path));
    if (fd < 0)
        return FT_Err_Cannot_Open_Resource;
    struct stat info {};
    void *data = MAP_FAILED;
    if (fstat(fd, &info) == 0 && info.st_size > 0)
        data = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (data == MAP_FAILED)
        return FT_Err_Cannot_Open_Resource;
    // The mapping lives as long as the process: the face reads from it.
    return FT_New_Memory_Face(library, static_cast<const FT_Byte *>(data), FT_Long(info.st_size),
            index, face);
}

// The same for files the metafile libraries open through the C library (libwmf's
// font maps): only what the parent agrees to hand over.
namespace {
FILE *openThroughParent(const char *path, const char *mode, const char *realName)
{
    if (!sandboxed) {
        using Open = FILE *(*)(const char *, const char *);
        const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, realName));
        return real ? real(path, mode) : nullptr;
    }
    if (!path || !mode || mode[0] != 'r' || std::strchr(mode, '+')) {
        errno = EACCES;
        return nullptr;
    }
    const int fd = FontBroker::request(FontFd, QByteArray(path));
    if (fd < 0) {
        errno = ENOENT;
        return nullptr;
    }
    FILE *file = fdopen(fd, "r");
    if (!file)
        close(fd);
    return file;
}
} // namespace

extern "C" FILE *fopen(const char *path, const char *mode)
{
    return openThroughParent(path, mode, "fopen");
}

extern "C" FILE *fopen64(const char *path, const char *mode)
{
    return openThroughParent(path, mode, "fopen64");
}

// The EMF converter tears fontconfig down after every picture, under Qt, which
// still uses it; fontconfig stays up for the process's short life.
extern "C" void FcFini() {}

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    const QString extension = QString::fromUtf8(argv[1]);
    const QString name = QString::fromUtf8(argv[2]);
    const char *misbehaviour = nullptr;
    if (argc > 3 && std::strncmp(argv[3], "--misbehave=", 12) == 0)
        misbehaviour = argv[3] + 12;

    const PictureKinds::Kind *kind = PictureKinds::find(extension);
    if (!kind)
        answer(DecoderReply::refusal(PictureKinds::unknownExtensionText(extension)));

    // Everything that loads from disk happens here, before the picture is touched.
    std::unique_ptr<QGuiApplication> application;
    if (kind->isMetafile()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int arguments = 1;
        application = std::make_unique<QGuiApplication>(arguments, argv);
        prepareMetafiles();
    } else {
        PictureDecoder::prepare(extension);
    }
    struct stat picture {};
    if (fstat(PictureFd, &picture) != 0)
        return 3;
    if (!Sandbox::enter(picture.st_size, ReplyFd, SegmentFd, FontFd))
        return 3;
    sandboxed = true;

    if (misbehaviour)
        misbehave(misbehaviour);

    const LoadedPicture loaded = PictureDecoder::decode(PictureFd, extension, name, segmentImage);
    if (!loaded.ok())
        answer(DecoderReply::refusal(loaded.error));
    answer(DecoderReply::picture(loaded.image.size(), loaded.image.bytesPerLine(), loaded.image.format()));
}
