// The decoder process: decodes the one picture it is given on standard input, as
// a picture of the kind its first argument names, into the shared segment on
// descriptor 3, and answers on standard output. It is started by the program for
// every picture the user opens, and runs sandboxed from before the first byte of
// the picture is read to its end. It does not know the file's name, and answers
// with codes, never with text.
//   zonefold-decoder <extension> [--misbehave=<what>[:<argument>]]   (see misbehave())

#include "DecoderReply.h"
#include "FontBroker.h"
#include "PictureDecoder.h"
#include "PictureKinds.h"
#include "Sandbox.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>

#include <atomic>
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
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

constexpr int PictureFd = 0;
constexpr int ReplyFd = 1;
constexpr int SegmentFd = 3;
constexpr int FontFd = 4;
constexpr int ProgressFd = 5;
// Font files handed over land at the lowest free descriptor, from here up.
constexpr int FirstReceivedFd = 5;

bool sandboxed = false;

// Shared memory pages cost more to come by than private ones, and a large picture
// needs tens of thousands: a thread of its own makes them ready while the decoder
// works (a fault for every page as rows arrive costs twice as much, all of it on
// the decoder's time). Ahead of a decoder slower than that (JPEG, PNG, GIF) it
// goes from the first row on and stays in front; a reader that writes rows about
// as fast as pages are made (uncompressed TIFF and BMP) would only fight it over
// the same pages, so there it starts at the last row and the two meet halfway.
bool rowsComeFast = false;

// The segment as this process has it mapped, and the thread preparing its pages.
struct Segment
{
    void *data = nullptr;
    size_t length = 0;
    std::thread preparing;
    std::atomic<bool> stop { false };
};
// Never destroyed: the process always ends through _exit.
Segment &segment = *new Segment;

void prepareAhead(char *data, size_t length)
{
    static constexpr size_t Chunk = 2 << 20;
    if (length < 4 * Chunk)
        return;
    segment.stop = false;
    segment.preparing = std::thread([data, length, fromEnd = rowsComeFast] {
        for (size_t done = 0; done < length && !segment.stop; done += Chunk) {
            const size_t part = qMin(Chunk, length - done);
            const size_t at = fromEnd ? length - done - part : done;
#ifdef MADV_POPULATE_WRITE
            if (madvise(data + at, part, MADV_POPULATE_WRITE) == 0)
                continue;
#endif
            // Reading a page of shared memory makes it as well, and leaves the
            // decoder's rows as they are.
            for (size_t page = 0; page < part; page += 4096)
                static_cast<void>(*static_cast<volatile const char *>(data + at + page));
        }
    });
}

// Lets go of the segment's mapping; the thread preparing its pages ends first,
// since it works in that mapping.
void releaseSegment()
{
    if (segment.preparing.joinable()) {
        segment.stop = true;
        segment.preparing.join();
    }
    if (segment.data)
        munmap(segment.data, segment.length);
    segment.data = nullptr;
    segment.length = 0;
}

// The picture's rows go straight into the shared segment, sized to fit them. A
// decoder that asks again (its first guess at the format was wrong) gets the
// segment anew; the answer describes the last picture given.
QImage segmentImage(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return {};
    releaseSegment();
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
    const size_t length = size_t(bytesPerLine) * size_t(size.height());
    if (ftruncate(SegmentFd, 0) != 0 || ftruncate(SegmentFd, off_t(length)) != 0)
        return {};
    void *data = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, SegmentFd, 0);
    if (data == MAP_FAILED)
        return {};
    segment.data = data;
    segment.length = length;
    prepareAhead(static_cast<char *>(data), length);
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

// What a test decoder got hold of, put where the program sees it: the rows of a
// picture one pixel high. Without anything, it refuses as a damaged picture.
[[noreturn]] void report(const QByteArray &loot)
{
    if (loot.isEmpty())
        answer(DecoderReply::refusal(PictureKinds::Failure::Damaged));
    const QImage image = segmentImage(QSize(int(loot.size() + 3) / 4, 1), QImage::Format_RGB32);
    if (image.isNull())
        answer(DecoderReply::refusal(PictureKinds::Failure::Damaged));
    std::memcpy(const_cast<uchar *>(image.constBits()), loot.constData(), size_t(loot.size()));
    answer(DecoderReply::picture(image.size(), image.bytesPerLine(), image.format()));
}

QByteArray readSome(int fd)
{
    char buffer[4096];
    const ssize_t got = pread(fd, buffer, sizeof buffer, 0);
    if (got > 0)
        return QByteArray(buffer, got);
    const ssize_t read = ::read(fd, buffer, sizeof buffer);
    return read > 0 ? QByteArray(buffer, read) : QByteArray();
}

bool startsLikeFont(const QByteArray &bytes)
{
    for (const char *signature : { "\x00\x01\x00\x00", "OTTO", "true", "ttcf" }) {
        if (bytes.startsWith(QByteArray(signature, 4)))
            return true;
    }
    return false;
}

// For the tests: the decoder misbehaving once sandboxed, as a decoder taken over by
// a hostile picture might. Each tries to get something of the user's and reports
// what it got (see report()).
void misbehave(const char *misbehaviour)
{
    const QByteArray whole(misbehaviour);
    const qsizetype colon = whole.indexOf(':');
    const QByteArray what = colon < 0 ? whole : whole.left(colon);
    const QByteArray argument = colon < 0 ? QByteArray() : whole.mid(colon + 1);
    if (what == "crash") {
        volatile int *nowhere = nullptr;
        *nowhere = 1;
    } else if (what == "hang") {
        for (volatile unsigned long spin = 0;; spin = spin + 1) {
        }
    } else if (what == "halfway") {
        PictureDecoder::reportRows(500, 1000);
        for (volatile unsigned long spin = 0;; spin = spin + 1) {
        }
    } else if (what == "hog") {
        for (;;) {
            auto *block = static_cast<volatile char *>(std::malloc(64 << 20));
            if (!block)
                std::abort();
            block[0] = 1;
        }
    } else if (what == "open" || what == "unfiltered-open") {
        const int fd = open(argument.isEmpty() ? "/etc/hostname" : argument.constData(), O_RDONLY);
        report(fd >= 0 ? readSome(fd) : QByteArray());
    } else if (what == "flood") {
        // Asks and asks, and never takes an answer.
        for (int i = 0; i < 1000000; ++i)
            send(FontFd, argument.constData(), size_t(argument.size()), MSG_NOSIGNAL);
        report(QByteArray());
    } else if (what == "font") {
        // Asks for the file again and again (a test swaps what the name leads to
        // meanwhile), and keeps whatever is not a font.
        for (int i = 0; i < 400; ++i) {
            const int fd = FontBroker::request(FontFd, argument);
            if (fd < 0)
                continue;
            const QByteArray bytes = readSome(fd);
            close(fd);
            if (!startsLikeFont(bytes))
                report(bytes);
        }
        report(QByteArray());
    } else if (what == "stderr") {
        report(readSome(STDERR_FILENO));
    } else if (what == "stat") {
        struct stat info {};
        if (stat(argument.constData(), &info) != 0)
            report(QByteArray());
        report(QByteArray::number(qint64(info.st_size)) + ' ' + QByteArray::number(qint64(info.st_mtime)));
    } else if (what == "environment") {
        QByteArray all;
        for (char **variable = environ; *variable; ++variable)
            all += QByteArray(*variable) + '\n';
        report(all);
    }
}

} // namespace

// Sizing up an open file goes to the system call that takes a descriptor and
// nothing else; the one the C library uses, which also takes a name, is closed to
// the sandboxed process. These replace the C library's for every library in the
// process.
extern "C" int fstat(int fd, struct stat *info)
{
    return int(syscall(SYS_fstat, fd, info));
}

extern "C" int fstat64(int fd, struct stat64 *info)
{
    return int(syscall(SYS_fstat, fd, info));
}

// Once sandboxed, a file can be looked at by name only if it is a font the parent
// hands over (the WMF renderer looks for its fonts so); nothing else is there.
namespace {
int statByName(const char *path, void *info, int flags)
{
    if (!sandboxed)
        return int(syscall(SYS_newfstatat, AT_FDCWD, path, info, flags));
    const int fd = path ? FontBroker::request(FontFd, QByteArray(path)) : -1;
    if (fd < 0) {
        errno = ENOENT;
        return -1;
    }
    const int done = int(syscall(SYS_fstat, fd, info));
    close(fd);
    return done;
}
} // namespace

extern "C" int stat(const char *path, struct stat *info)
{
    return statByName(path, info, 0);
}

extern "C" int stat64(const char *path, struct stat64 *info)
{
    return statByName(path, info, 0);
}

extern "C" int lstat(const char *path, struct stat *info)
{
    return statByName(path, info, AT_SYMLINK_NOFOLLOW);
}

extern "C" int lstat64(const char *path, struct stat64 *info)
{
    return statByName(path, info, AT_SYMLINK_NOFOLLOW);
}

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
    if (argc < 2)
        return 2;
    const QString extension = QString::fromUtf8(argv[1]);
    const char *misbehaviour = nullptr;
    if (argc > 2 && std::strncmp(argv[2], "--misbehave=", 12) == 0)
        misbehaviour = argv[2] + 12;

    const PictureKinds::Kind *kind = PictureKinds::find(extension);
    if (!kind)
        answer(DecoderReply::refusal(PictureKinds::Failure::UnknownExtension));

    // How far the decoding has got is told through a page the program reads.
    void *progress = mmap(nullptr, sizeof(std::atomic<quint32>), PROT_READ | PROT_WRITE, MAP_SHARED,
            ProgressFd, 0);
    close(ProgressFd);
    if (progress != MAP_FAILED)
        PictureDecoder::setProgressSink(static_cast<std::atomic<quint32> *>(progress));

    // Everything that loads from disk happens here, before the picture is touched.
    std::unique_ptr<QGuiApplication> application;
    if (kind->isMetafile()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int arguments = 1;
        application = std::make_unique<QGuiApplication>(arguments, argv);
        prepareMetafiles();
    } else {
        PictureDecoder::prepare(extension);
        rowsComeFast = kind->decoder == PictureKinds::Decoder::Tiff
                || kind->decoder == PictureKinds::Decoder::Bmp;
    }
    struct stat picture {};
    if (fstat(PictureFd, &picture) != 0)
        return 3;
    const bool filtered = !misbehaviour || std::strncmp(misbehaviour, "unfiltered-", 11) != 0;
    if (!Sandbox::enter(picture.st_size,
                { PictureFd, ReplyFd, SegmentFd, FontFd, FirstReceivedFd }, filtered))
        return 3;
    sandboxed = true;

    if (misbehaviour)
        misbehave(misbehaviour);

    const LoadedPicture loaded = PictureDecoder::decode(PictureFd, extension, QString(), segmentImage);
    if (!loaded.ok())
        answer(DecoderReply::refusal(loaded.failure, loaded.claimedSize));
    answer(DecoderReply::picture(loaded.image.size(), loaded.image.bytesPerLine(), loaded.image.format()));
}
