#include "FuzzSupport.h"

#include "DecoderReply.h"
#include "PictureDecoder.h"
#include "PictureKinds.h"

#include <QGuiApplication>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdarg>

#include <cstdio>
#include <cstdlib>

namespace {

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", qPrintable(message));
        std::abort();
    }
}

// A file with no name holding the input, read from its start by the loader.
class MemoryFile
{
public:
    MemoryFile(const uint8_t *data, size_t size)
        : m_fd(memfd_create("fuzz-input", MFD_CLOEXEC))
    {
        FuzzSupport::check(m_fd >= 0, "memfd_create failed");
        size_t done = 0;
        while (done < size) {
            const ssize_t written = ::write(m_fd, data + done, size - done);
            FuzzSupport::check(written > 0, "cannot write the input to the memory file");
            done += size_t(written);
        }
    }
    ~MemoryFile() { ::close(m_fd); }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

namespace FuzzSupport {

// Keeps the reads above from being optimised away.
volatile unsigned pixelSink;

bool flag(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value && QByteArray(value) != "0";
}

// libtiff, under Qt's TIFF plugin, prints a warning for nearly every mutated file:
// gigabytes of log in a few minutes. Its handlers are process-wide, so setting them
// in the one copy of the library the plugin will use silences it.
void silenceLibtiff()
{
    void *tiff = dlopen("libtiff.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (!tiff)
        return;
    using Handler = void (*)(const char *, const char *, va_list);
    using SetHandler = Handler (*)(Handler);
    for (const char *name : { "TIFFSetWarningHandler", "TIFFSetErrorHandler" }) {
        if (auto set = reinterpret_cast<SetHandler>(dlsym(tiff, name)))
            set(nullptr);
    }
}

void start(int *argc, char ***argv)
{
    if (!flag("ZONEFOLD_FUZZ_VERBOSE")) {
        qInstallMessageHandler(quiet);
        silenceLibtiff();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: libFuzzer leaves through exit(), after Qt's own statics are gone.
    static QGuiApplication *application = new QGuiApplication(*argc, *argv);
    Q_UNUSED(application);
}

QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

void check(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "zonefold fuzz check failed: %s\n", what);
    std::abort();
}

LoadedPicture decode(const uint8_t *data, size_t size, const QString &extension,
        bool callerAllocates)
{
    const MemoryFile file(data, size);
    const QString name = QStringLiteral("fuzz.") + extension;
    const LoadedPicture loaded = callerAllocates
            ? PictureDecoder::decode(file.fd(), extension, name,
                    [](QSize size, QImage::Format format) { return QImage(size, format); })
            : PictureDecoder::decode(file.fd(), extension, name);
    if (flag("ZONEFOLD_FUZZ_VERBOSE")) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(name),
                loaded.ok() ? qPrintable(QStringLiteral("%1x%2 format %3")
                                      .arg(loaded.image.width())
                                      .arg(loaded.image.height())
                                      .arg(int(loaded.image.format())))
                            : qPrintable(loaded.error));
    }
    if (!loaded.ok()) {
        check(loaded.image.isNull(), "a refused picture still carries an image");
        check(loaded.error.contains(name), "the message does not name the file");
        return loaded;
    }
    const QImage &image = loaded.image;
    check(!image.isNull(), "a loaded picture without an image");
    check(!PictureKinds::tooLarge(image.size()),
            "a picture past the size limits was decoded");
    check(DecoderReply::acceptedFormat(image.format()),
            "a picture in a format the view does not paint directly");
    // Read every row, so that a buffer shorter than the picture shows.
    const qsizetype rowBytes = qsizetype(image.width()) * image.depth() / 8;
    unsigned sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *row = image.constScanLine(y);
        sum += row[0] + row[rowBytes - 1];
    }
    pixelSink = sum;
    return loaded;
}

} // namespace FuzzSupport
