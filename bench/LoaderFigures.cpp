/*
 * Measures how long opening one picture takes in three ways and prints the results side by side.
 * The first way is a floor that decodes with libjpeg-turbo, libpng or libtiff (Qt's reader for
 * anything else) into a buffer that is freed at once; the second is PictureDecoder in this
 * process; the third is PictureLoader. makePictures first writes seven synthetic pictures made by
 * photoLike, using a hand-built GIF writer because Qt writes none. table then starts the benchmark
 * executable once per picture, run and way with --loader, and each child's measure prints "key
 * value" lines with its time and the peak memory of itself and its children. The parent keeps the
 * median time over Runs and the memory figures of the last run.
 */
#include "LoaderFigures.h"

#include "PictureDecoder.h"
#include "PictureLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMap>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>
#include <tiffio.h>

namespace LoaderFigures {
namespace {

// Every picture is timed this many times in each way; with 9 runs the median is the fifth
// smallest.
constexpr int Runs = 9;

// One row of the table: file is the name makePictures writes in the folder, and label is the text
// in the table's first column.
struct Picture
{
    const char *file;
    const char *label;
};

// The order here is the order of the table's rows. Each file name must match one written by
// makePictures, or its child process fails and table stops.
const Picture Pictures[] = {
    { "rgb.jpg", "JPEG RGB 8000x6000 q92" },
    { "grey.jpg", "JPEG grey 8000x6000" },
    { "rgb.png", "PNG RGB 8000x6000" },
    { "rgba.png", "PNG RGBA 8000x6000" },
    { "large.gif", "GIF 4000x3000" },
    { "rgb.tiff", "TIFF RGB 8000x6000" },
    { "small.png", "PNG 64x48" },
};

// Peak resident memory in MiB: ru_maxrss counts KiB on Linux, so 204800 gives 200. With
// RUSAGE_CHILDREN it is the largest peak among child processes that have been waited for, and 0
// when there were none.
double peakMb(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return usage.ru_maxrss / 1024.0;
}

// A quality of -1 leaves the writer's default. A failure is printed with the writer's reason and
// returns false, which makes makePictures stop.
bool write(const QImage &image, const QString &path, int quality = -1)
{
    QImageWriter writer(path);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

// Qt writes no GIF: an 8-bit palette picture in GIF's simplest valid coding, every
// pixel a 9-bit code of its own and a clear code before the table would grow.
bool writeGif(const QImage &indexed, const QString &path)
{
    QByteArray out("GIF89a");
    const auto word = [&out](int value) {
        out += char(value & 0xFF);
        out += char((value >> 8) & 0xFF);
    };
    // The logical screen size is written as little-endian 16-bit words, e.g. width 4000 gives the
    // bytes 0xA0 0x0F.
    word(indexed.width());
    word(indexed.height());
    // In this flag byte the high bit marks a global table, and the low three bits give its size as
    // 2 to the power of 7+1.
    out += char(0xF7); // global colour table of 256 entries
    out += char(0);
    out += char(0);
    const QVector<QRgb> colours = indexed.colorTable();
    // Always writes 256 entries to match the flag byte; QVector::value gives 0, which is black,
    // past the end of a shorter colour table.
    for (int i = 0; i < 256; ++i) {
        const QRgb colour = colours.value(i);
        out += char(qRed(colour));
        out += char(qGreen(colour));
        out += char(qBlue(colour));
    }
    // Image descriptor: one image at the origin covering the whole screen. The zero byte after it
    // means no local colour table and no interlacing.
    out += ',';
    word(0);
    word(0);
    word(indexed.width());
    word(indexed.height());
    out += char(0);
    out += char(8); // LZW minimum code size

    QByteArray codes;
    // Bit writer: codes go in least-significant bit first, nine bits each, and every full byte is
    // moved to codes. After the clear code 256, one bit (1) waits; putting 5 then makes bits equal
    // 11 over 10 bits, so 0x0B is written and two zero bits wait.
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 9;
        while (count >= 8) {
            codes += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    // After a clear code the first pixel code adds no table entry and each later one adds one,
    // starting at 258. Resetting after 254 codes keeps the decoder's next free code at 511 or
    // below, so codes never need to widen to 10 bits. Because every pixel costs 9 bits, the output
    // is larger than the raw pixels.
    int sinceClear = 0;
    put(256);
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar *row = indexed.constScanLine(y);
        for (int x = 0; x < indexed.width(); ++x) {
            if (sinceClear == 254) {
                put(256);
                sinceClear = 0;
            }
            put(row[x]);
            ++sinceClear;
        }
    }
    // End-of-information code 257; any bits still waiting then fill one last byte, padded with
    // zeros.
    put(257);
    if (count > 0)
        codes += char(bits & 0xFF);
    // Data sub-blocks are each at most 255 bytes and preceded by a length byte, e.g. 1000 bytes of
    // codes become blocks of 255, 255, 255 and 235.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        out += char(block.size());
        out += block;
    }
    out += char(0);
    out += ';';
    QFile file(path);
    // True only if the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

// --- The floor: the bare libraries into a buffer of their own ----------------------

struct JpegErrors
{
    // manager is the first member, so the err pointer libjpeg hands back can be cast to the whole
    // struct in jpegFailed.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's error_exit, which must not return. It jumps back to the setjmp in jpegFloor,
// which frees everything and returns 0.
[[noreturn]] void jpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors *>(info->err)->jump, 1);
}

// libjpeg-turbo from the file straight into 4 (or, grey, 1) bytes a pixel.
size_t jpegFloor(const QString &path)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return 0;
    jpeg_decompress_struct info {};
    JpegErrors errors {};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    // volatile, so the cleanup after longjmp sees the pointer last stored rather than a stale
    // register copy.
    unsigned char *volatile pixels = nullptr;
    size_t bytes = 0;
    // Any later libjpeg error lands here; 0 is the value measure reads as failure.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        std::free(pixels);
        return 0;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    // Grey files stay one byte a pixel. Colour files come out as four bytes in blue, green, red,
    // filler order, using the libjpeg-turbo extension.
    info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    // For the 8000x6000 RGB picture the stride is 32000 bytes and bytes is 192,000,000; the grey
    // picture needs 48,000,000.
    const size_t stride = size_t(info.output_width) * (grey ? 1 : 4);
    bytes = stride * info.output_height;
    pixels = static_cast<unsigned char *>(std::malloc(bytes));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    // The pixels are dropped at once: only decoding and allocation are timed, and the byte count
    // is returned as proof of success.
    std::free(pixels);
    return bytes;
}

// libpng from the file into 4 (or, grey, 1) bytes a pixel.
size_t pngFloor(const QString &path)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return 0;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    unsigned char *volatile pixels = nullptr;
    // libpng longjmps here on any error; pixels is volatile for the same reason as in jpegFloor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        std::free(pixels);
        return 0;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // Transforms must be set before png_read_update_info. 16-bit samples become 8-bit, and
    // png_set_expand turns palettes and low-depth grey into 8-bit samples.
    png_set_strip_16(png);
    png_set_expand(png);
    const int type = png_get_color_type(png, info);
    const bool grey = type == PNG_COLOR_TYPE_GRAY;
    // Colour types other than plain grey get blue-green-red order and, where there is no alpha, a
    // 0xFF filler after each pixel, giving four bytes.
    if (!grey) {
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    // Number of passes: 7 for an interlaced file and 1 otherwise. Each pass reads every row again
    // into the same buffer, so the last pass leaves the finished picture.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t width = png_get_image_width(png, info);
    const size_t height = png_get_image_height(png, info);
    const size_t stride = width * (grey ? 1 : 4);
    pixels = static_cast<unsigned char *>(std::malloc(stride * height));
    for (int pass = 0; pass < passes; ++pass) {
        for (size_t y = 0; y < height; ++y)
            png_read_row(png, pixels + stride * y, nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    std::free(pixels);
    return stride * height;
}

// libtiff from the file into 4 bytes a pixel, eight-bit RGB in strips as the
// benchmark's picture is.
size_t tiffFloor(const QString &path)
{
    // Returns 0 when the file cannot be opened or is not three 8-bit samples a pixel, the layout
    // the row packing below handles.
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        return 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    // For three contiguous 8-bit samples the scanline is width*3 bytes, e.g. 24000 bytes for 8000
    // pixels.
    if (samples != 3 || TIFFScanlineSize64(tiff) != uint64_t(width) * 3) {
        TIFFClose(tiff);
        return 0;
    }
    const size_t bytes = size_t(width) * height * 4;
    auto *pixels = static_cast<uint32_t *>(std::malloc(bytes));
    std::vector<unsigned char> line(size_t(width) * 3);
    // A failed allocation skips the loop and returns 0. The loops also stop at the first row
    // libtiff cannot read.
    bool ok = pixels != nullptr;
    for (uint32_t y = 0; ok && y < height; ++y) {
        ok = TIFFReadScanline(tiff, line.data(), y, 0) >= 0;
        uint32_t *row = pixels + size_t(width) * y;
        // Each pixel packs into one 32-bit word as 0xFFRRGGBB, so bytes 10, 20, 30 give
        // 0xFF0A141E.
        for (uint32_t x = 0; ok && x < width; ++x)
            row[x] = 0xFF000000u | uint32_t(line[3 * x]) << 16 | uint32_t(line[3 * x + 1]) << 8
                    | line[3 * x + 2];
    }
    TIFFClose(tiff);
    std::free(pixels);
    return ok ? bytes : 0;
}

// Kinds Qt decodes: its reader alone, in the reader's own format.
size_t qtFloor(const QString &path)
{
    // Used for GIF and any other suffix. The image stays in whatever format the reader produces,
    // so its byte count may differ from the other ways.
    QImageReader reader(path);
    // Allocation limit in megabytes. A picture needing more is refused; the image is then null,
    // and 0 bytes count as failure.
    reader.setAllocationLimit(2048);
    const QImage image = reader.read();
    return size_t(image.sizeInBytes());
}

// Takes a copy, so the caller's order is kept. With an even count it picks the upper middle value,
// e.g. 4 values give index 2.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

// Per-column and per-row curves are computed once, so each pixel only adds table values, noise
// and, for red and blue, a small slope in the other direction.
QImage photoLike(QSize size, bool alpha)
{
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    std::vector<double> columnRed(size.width()), columnGreen(size.width());
    std::vector<double> rowBlue(size.height()), rowGreen(size.height());
    for (int x = 0; x < size.width(); ++x) {
        columnRed[x] = 70 * std::sin(x / 900.0) + 110;
        columnGreen[x] = 40 * std::cos(x / 1700.0);
    }
    for (int y = 0; y < size.height(); ++y) {
        rowBlue[y] = 90 * std::sin(y / 1100.0 + 1) + 120;
        rowGreen[y] = 50 * std::sin(y / 600.0) + 100;
    }
    // xorshift32 with a fixed seed: every call gives the same grain, so the pictures and their
    // compressed sizes repeat between runs.
    quint32 noise = 2463534242u;
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // The grain lies in -6..6; it is added to all three channels of a pixel and the result
            // is clamped to 0..255.
            const int grain = int(noise % 13) - 6;
            const auto channel = [grain](double value) { return qBound(0, int(value) + grain, 255); };
            // With alpha, the ramp runs from 0 at the left edge up to 254 at x=7999 of an
            // 8000-wide picture, since 7999*255/8000 rounds down.
            line[x] = qRgba(channel(columnRed[x] + y / 100.0), channel(columnGreen[x] + rowGreen[y]),
                    channel(rowBlue[y] + x / 200.0), alpha ? (x * 255) / size.width() : 255);
        }
    }
    return image;
}

int makePictures(const QString &folder)
{
    // The 8000x6000 colour picture is made once and reused for the RGB JPEG, PNG, TIFF and the
    // grey JPEG. The || chain stops at the first write that fails and returns 1.
    const QImage rgb = photoLike(QSize(8000, 6000), false);
    const QString at = folder + QLatin1Char('/');
    if (!write(rgb, at + QStringLiteral("rgb.jpg"), 92)
            || !write(rgb.convertToFormat(QImage::Format_Grayscale8), at + QStringLiteral("grey.jpg"), 92)
            || !write(rgb, at + QStringLiteral("rgb.png")) || !write(rgb, at + QStringLiteral("rgb.tiff"))
            || !write(photoLike(QSize(8000, 6000), true), at + QStringLiteral("rgba.png"))
            || !writeGif(photoLike(QSize(4000, 3000), false).convertToFormat(QImage::Format_Indexed8),
                    at + QStringLiteral("large.gif"))
            || !write(photoLike(QSize(64, 48), false), at + QStringLiteral("small.png")))
        return 1;
    return 0;
}

int measure(const QString &how, const QString &file, int argc, char **argv)
{
    // The application is built before the timer starts, so its start-up is not counted.
    QGuiApplication application(argc, argv);
    QTextStream out(stdout);
    QElapsedTimer timer;
    timer.start();
    size_t bytes = 0;
    // floor picks the library by suffix; here hands an open descriptor to PictureDecoder in this
    // process; any other how, such as table's "process", goes through PictureLoader::load.
    if (how == QLatin1String("floor")) {
        const QString suffix = QFileInfo(file).suffix();
        bytes = suffix == QLatin1String("jpg") ? jpegFloor(file)
                : suffix == QLatin1String("png")  ? pngFloor(file)
                : suffix == QLatin1String("tiff") ? tiffFloor(file)
                                                  : qtFloor(file);
    } else if (how == QLatin1String("here")) {
        // opened must stay open until decode returns, because the decoder reads through its
        // handle.
        QFile opened(file);
        if (!opened.open(QIODevice::ReadOnly))
            return 1;
        const LoadedPicture loaded = PictureDecoder::decode(
                opened.handle(), QFileInfo(file).suffix(), QFileInfo(file).fileName());
        bytes = size_t(loaded.image.sizeInBytes());
    } else {
        const LoadedPicture loaded = PictureLoader::load(file);
        bytes = size_t(loaded.image.sizeInBytes());
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    // No bytes means a failed decode, and exit code 1 makes table stop.
    if (bytes == 0)
        return 1;
    // Printed as "key value" lines, the only shape table parses. picture_mb is in MiB, e.g.
    // 192,000,000 bytes gives about 183.1.
    out << "ms " << ms << '\n' << "picture_mb " << bytes / 1048576.0 << '\n';
    out << "peak_mb " << peakMb(RUSAGE_SELF) << '\n';
    // Children are counted only once they have been waited for, so this stays 0 unless the chosen
    // path started and reaped one.
    out << "child_peak_mb " << peakMb(RUSAGE_CHILDREN) << '\n';
    return 0;
}

int table(const QString &self, const QString &folder)
{
    QTextStream out(stdout);
    out << "\nOpening pictures, median of " << Runs << " (each run a process of its own):\n"
        << "  floor: libjpeg-turbo, libpng or libtiff written for the benchmark (Qt's reader\n"
        << "  alone for GIF), into a buffer of its own; here: Zonefold's decoders in the calling\n"
        << "  process; process: through the decoder process, as the program opens pictures.\n"
        << "  Peak memory: the measuring process (and, for the decoder process, the child).\n\n";
    out << QStringLiteral("picture").leftJustified(24) << "  floor ms   here ms process ms  here/floor"
        << "  proc/floor   floor MB    here MB    proc MB  child MB  picture MB\n";
    // For every picture, each run starts one child per way in the order floor, here, process, so
    // each child's peak memory covers that one decode.
    for (const Picture &picture : Pictures) {
        QMap<QString, std::vector<double>> ms;
        QMap<QString, QMap<QString, double>> last;
        for (int run = 0; run < Runs; ++run) {
            for (const char *how : { "floor", "here", "process" }) {
                QProcess child;
                child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                child.start(self, { QStringLiteral("--loader"), QLatin1String(how),
                                          folder + QLatin1Char('/') + QLatin1String(picture.file) });
                // A child that cannot finish or exits non-zero ends the whole table with 1; rows
                // already printed stay.
                if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                    std::fprintf(stderr, "measuring %s (%s) failed\n", picture.file, how);
                    return 1;
                }
                // Only two-part lines count. ms values gather into a list per way for the median;
                // other keys overwrite, so last ends with the ninth run's memory figures.
                for (const QString &line :
                        QString::fromLocal8Bit(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
                    const QStringList parts = line.split(QLatin1Char(' '));
                    if (parts.size() != 2)
                        continue;
                    if (parts[0] == QLatin1String("ms"))
                        ms[QLatin1String(how)].push_back(parts[1].toDouble());
                    else
                        last[QLatin1String(how)][parts[0]] = parts[1].toDouble();
                }
            }
        }
        const double floorMs = median(ms.value(QStringLiteral("floor")));
        const double hereMs = median(ms.value(QStringLiteral("here")));
        const double processMs = median(ms.value(QStringLiteral("process")));
        const auto cell = [](double value, int width, int decimals) {
            return QString::number(value, 'f', decimals).rightJustified(width);
        };
        // Ratios divide by the floor median, e.g. 300 ms here over 250 ms floor prints 1.20. The
        // picture MB column comes from the here way.
        out << QString::fromLatin1(picture.label).leftJustified(24) << cell(floorMs, 10, 1)
            << cell(hereMs, 10, 1) << cell(processMs, 11, 1) << cell(hereMs / floorMs, 12, 2)
            << cell(processMs / floorMs, 12, 2)
            << cell(last[QStringLiteral("floor")][QStringLiteral("peak_mb")], 11, 0)
            << cell(last[QStringLiteral("here")][QStringLiteral("peak_mb")], 11, 0)
            << cell(last[QStringLiteral("process")][QStringLiteral("peak_mb")], 11, 0)
            << cell(last[QStringLiteral("process")][QStringLiteral("child_peak_mb")], 10, 0)
            << cell(last[QStringLiteral("here")][QStringLiteral("picture_mb")], 12, 1) << '\n';
        // Flushed after each picture, so its row shows before the next, slower measurements
        // finish.
        out.flush();
    }
    return 0;
}

} // namespace LoaderFigures
