/*
 * Decodes JPEG, PNG, GIF and TIFF bytes that are already in memory with libjpeg, libpng, giflib
 * and libtiff, writing rows straight into the image the caller's allocator hands back. Each reader
 * checks the header's size with PictureKinds::tooLarge before it allocates, reports progress
 * through PictureDecoder::reportRows, and leaves either a refusal or a loaded picture in `out`.
 * libjpeg and libpng report errors by long jumps, so their decoding runs in jpegRows and pngRows,
 * which set the jump point and leave their results in a heap Decoding. The GIF and TIFF readers
 * answer NotServed for layouts they don't handle, and the caller then decodes the file with Qt's
 * reader instead. jpegComplete walks the markers to confirm the file reaches its end marker.
 */
#include "RasterReaders.h"

#include "PictureKinds.h"

#include <QtEndian>
#include <QRgb>

#include <csetjmp>
#include <cstdio> // jpeglib.h wants FILE
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

using PictureDecoder::ImageAllocator;

namespace RasterReaders {
namespace {

const uchar *bytes(const QByteArray &data)
{
    return reinterpret_cast<const uchar *>(data.constData());
}

using PictureKinds::Failure;

// A refusal has a null image and an empty text; the claimed size is kept only for the text made
// later.
LoadedPicture refused(Failure failure, QSize claimedSize = {})
{
    return LoadedPicture { QImage(), QString(), failure, claimedSize };
}

// What survives a long jump out of a decoding library: kept on the heap and only
// reached through a pointer that is set before the jump point.
struct Decoding
{
    QImage image;
    // Stays None until a step records a cause; the jump handlers turn None into Damaged and keep
    // any cause already set.
    Failure failure = Failure::None;
    QSize claimedSize;
};

// --- JPEG ------------------------------------------------------------------------

struct JpegErrors
{
    // Must stay the first member: libjpeg keeps a pointer to the manager in info->err, and
    // jpegFailed casts that pointer back to the whole struct to reach `jump`.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's error_exit, which must not return: control goes back to the setjmp in
// jpegRows, and the decompress struct is then destroyed by readJpeg.
[[noreturn]] void jpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors *>(info->err)->jump, 1);
}

// Warnings and trace messages are dropped; a cut-off file is caught by jpegComplete instead.
void jpegQuiet(j_common_ptr, int) {}
void jpegNoOutput(j_common_ptr) {}

enum class JpegStep { Done, Failed };

// CMYK and YCCK JPEG files come from Adobe's programs, which store the inks
// inverted: each channel times the key gives the colour (as Qt's reader has it).
void cmykToRgb(uchar *row, int width)
{
    auto *pixel = reinterpret_cast<QRgb *>(row);
    for (int x = 0; x < width; ++x) {
        const uchar *ink = row + 4 * x;
        const int key = ink[3];
        // Pixel x's four ink bytes are exactly the four bytes its QRgb is written to, and they are
        // read first, so converting in place never reads a pixel that is already overwritten. For
        // example, inks 200, 100, 0 with key 128 give 100, 50, 0.
        pixel[x] = qRgb(key * ink[0] / 255, key * ink[1] / 255, key * ink[2] / 255);
    }
}

// Every libjpeg call that can fail comes after the setjmp, so an error from any of them lands here
// and returns Failed. The results that must outlive the jump are written only through `out`, which
// points to heap memory.
JpegStep jpegRows(jpeg_decompress_struct *info, const QByteArray *data,
        const ImageAllocator *allocate, Decoding *out)
{
    JpegErrors *errors = reinterpret_cast<JpegErrors *>(info->err);
    // Nonzero only on the way back from jpegFailed.
    if (setjmp(errors->jump)) {
        if (out->failure == Failure::None)
            out->failure = Failure::Damaged;
        return JpegStep::Failed;
    }
    // libjpeg reads the mapped bytes where they lie; nothing is copied.
    jpeg_mem_src(info, bytes(*data), static_cast<unsigned long>(data->size()));
    jpeg_read_header(info, TRUE);
    const QSize size(int(info->image_width), int(info->image_height));
    // Checked before the completeness scan and the allocation, so an oversized picture is refused
    // with the size it claims.
    if (PictureKinds::tooLarge(size)) {
        *out = { {}, Failure::TooLarge, size };
        return JpegStep::Failed;
    }
    // The warnings are silenced, so without this scan a file that stops short would decode with
    // its missing rows filled in and no error.
    if (!jpegComplete(*data)) {
        out->failure = Failure::Damaged;
        return JpegStep::Failed;
    }
    QImage::Format format = QImage::Format_RGB32;
    bool cmyk = false;
    // Grey pictures keep one byte a pixel. CMYK and YCCK are decoded to inks. Everything else
    // becomes B, G, R, X bytes, which on a little-endian machine is exactly the layout of an RGB32
    // pixel.
    switch (info->jpeg_color_space) {
    case JCS_GRAYSCALE:
        info->out_color_space = JCS_GRAYSCALE;
        format = QImage::Format_Grayscale8;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        // libjpeg-turbo gives the inks; each row is turned into RGB in place.
        info->out_color_space = JCS_CMYK;
        cmyk = true;
        break;
    default:
        info->out_color_space = JCS_EXT_BGRX;
        break;
    }
    // The output size is known only after this call, so the allocation waits until now.
    jpeg_start_decompress(info);
    out->image = (*allocate)(QSize(int(info->output_width), int(info->output_height)), format);
    // The allocator may refuse with a null image or hand back another format; either way the
    // picture counts as too large.
    if (out->image.isNull() || out->image.format() != format) {
        *out = { {}, Failure::TooLarge, size };
        return JpegStep::Failed;
    }
    // libjpeg writes straight into the image's rows, up to 16 a call: a picture 40 rows high is
    // read as 16, 16 and 8.
    while (info->output_scanline < info->output_height) {
        PictureDecoder::reportRows(info->output_scanline, info->output_height);
        JSAMPROW rows[16];
        const int first = int(info->output_scanline);
        const int count = qMin<int>(16, int(info->output_height) - first);
        for (int i = 0; i < count; ++i)
            rows[i] = out->image.scanLine(first + i);
        // The call may return fewer rows than asked; the loop carries on from output_scanline, and
        // only the rows actually returned are converted.
        const int read = int(jpeg_read_scanlines(info, rows, JDIMENSION(count)));
        if (cmyk) {
            for (int i = 0; i < read; ++i)
                cmykToRgb(rows[i], int(info->output_width));
        }
    }
    // Reads up to the end of the image; an error here still jumps and refuses the picture.
    jpeg_finish_decompress(info);
    return JpegStep::Done;
}

// --- PNG -------------------------------------------------------------------------

struct PngSource
{
    const uchar *data;
    size_t size;
    size_t at;
};

void pngRead(png_structp png, png_bytep to, size_t length)
{
    auto *source = static_cast<PngSource *>(png_get_io_ptr(png));
    // `at` never exceeds `size`, so this subtraction can't wrap; a read past the end jumps out as
    // damage.
    if (length > source->size - source->at)
        png_error(png, "data stops short");
    std::memcpy(to, source->data + source->at, length);
    source->at += length;
}

// libpng requires that the error function never returns; the jump lands in pngRows.
[[noreturn]] void pngFailed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Same pattern as jpegRows: every libpng call comes after the setjmp and reports failure only
// through `out`.
bool pngRows(png_structp png, png_infop info, const ImageAllocator *allocate, Decoding *out)
{
    if (setjmp(png_jmpbuf(png))) {
        if (out->failure == Failure::None)
            out->failure = Failure::Damaged;
        return false;
    }
    png_read_info(png, info);
    const QSize size(int(png_get_image_width(png, info)), int(png_get_image_height(png, info)));
    if (PictureKinds::tooLarge(size)) {
        *out = { {}, Failure::TooLarge, size };
        return false;
    }
    const int colourType = png_get_color_type(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // A tRNS chunk gives a palette or a single colour transparency, so it counts as alpha just as
    // an alpha channel does.
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || transparency;
    // Grey means colour types 0 and 4.
    const bool grey = !(colourType & PNG_COLOR_MASK_COLOR) && colourType != PNG_COLOR_TYPE_PALETTE;

    // Together these transforms always leave 8-bit samples: 16 bits are cut down, sub-byte samples
    // unpacked, palettes and low-depth grey expanded, and tRNS turned into an alpha channel.
    png_set_strip_16(png);
    png_set_packing(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (grey && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (transparency)
        png_set_tRNS_to_alpha(png);
    // Opaque grey stays one byte a pixel. Everything else is swapped to B, G, R order, either with
    // its alpha byte (premultiplied below) or with a 0xFF filler added after it, matching the two
    // 32-bit formats. Grey with alpha is widened to RGB first.
    QImage::Format format = QImage::Format_Grayscale8;
    if (!grey || alpha) {
        if (grey)
            png_set_gray_to_rgb(png);
        png_set_bgr(png);
        if (alpha) {
            format = QImage::Format_ARGB32_Premultiplied;
        } else {
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            format = QImage::Format_RGB32;
        }
    }
    // Returns 7 for Adam7 and 1 otherwise; each pass reads every row and merges that pass's pixels
    // into it.
    const int passes = png_set_interlace_handling(png);
    // Applies the transforms set above, so each row libpng writes fits one row of the image.
    png_read_update_info(png, info);

    out->image = (*allocate)(size, format);
    if (out->image.isNull() || out->image.format() != format) {
        *out = { {}, Failure::TooLarge, size };
        return false;
    }
    // Premultiplied as each row arrives, while it is still in the cache; an
    // interlaced picture's rows are final only after the last pass.
    const auto premultiply = [&](int y) {
        auto *row = reinterpret_cast<QRgb *>(out->image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = qPremultiply(row[x]);
    };
    // Progress counts rows over all passes. For Adam7 with 100 rows the total is 700, and row 32
    // of the third pass reports 232.
    const qint64 rows = qint64(passes) * size.height();
    for (int pass = 0; pass < passes; ++pass) {
        const bool last = pass == passes - 1;
        for (int y = 0; y < size.height(); ++y) {
            if ((y & 15) == 0)
                PictureDecoder::reportRows(qint64(pass) * size.height() + y, rows);
            png_read_row(png, out->image.scanLine(y), nullptr);
            if (alpha && last)
                premultiply(y);
        }
    }
    // Reads the chunks after the image data; an error here still refuses the picture.
    png_read_end(png, nullptr);
    return true;
}

// --- GIF -------------------------------------------------------------------------

struct GifSource
{
    const uchar *data;
    int size;
    int at;
};

int gifRead(GifFileType *gif, GifByteType *to, int length)
{
    auto *source = static_cast<GifSource *>(gif->UserData);
    // Gives at most what remains: with 100 bytes, `at` at 95 and 10 asked for, 5 come back and
    // giflib sees the shortfall.
    const int part = qMax(0, qMin(length, source->size - source->at));
    std::memcpy(to, source->data + source->at, size_t(part));
    source->at += part;
    return part;
}

struct GifCloser
{
    void operator()(GifFileType *gif) const
    {
        int error = 0;
        // The close result is not needed; the data is in memory and nothing else is released.
        DGifCloseFile(gif, &error);
    }
};

// --- TIFF ------------------------------------------------------------------------

// libtiff reads the file where it lies in memory: the map procedure hands it the
// whole file, and reads through the other procedures stay within it.
struct TiffSource
{
    const uchar *data;
    toff_t size;
    toff_t at;
};

tmsize_t tiffRead(thandle_t handle, void *to, tmsize_t length)
{
    auto *source = static_cast<TiffSource *>(handle);
    // A seek may leave `at` past the end; reads from there give nothing.
    if (length < 0 || source->at >= source->size)
        return 0;
    const toff_t part = qMin(toff_t(length), source->size - source->at);
    std::memcpy(to, source->data + source->at, size_t(part));
    source->at += part;
    return tmsize_t(part);
}

tmsize_t tiffWrite(thandle_t, void *, tmsize_t)
{
    // The file is opened only for reading.
    return -1;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto *source = static_cast<TiffSource *>(handle);
    const toff_t from = whence == SEEK_CUR ? source->at : whence == SEEK_END ? source->size : 0;
    // An offset that would wrap around the toff_t range fails with the all-ones value instead of
    // moving.
    if (offset > std::numeric_limits<toff_t>::max() - from)
        return toff_t(-1);
    source->at = from + offset;
    return source->at;
}

int tiffClose(thandle_t)
{
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    return static_cast<TiffSource *>(handle)->size;
}

// libtiff reads the bytes in place through this pointer; the cast only fits its signature, and the
// file is opened with "r".
int tiffMap(thandle_t handle, void **base, toff_t *size)
{
    auto *source = static_cast<TiffSource *>(handle);
    *base = const_cast<uchar *>(source->data);
    *size = source->size;
    return 1;
}

// The memory belongs to the caller, so there is nothing to unmap.
void tiffUnmap(thandle_t, void *, toff_t) {}

// Errors come back as results; nothing is printed.
int tiffQuiet(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

struct TiffCloser
{
    void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};

} // namespace

// Only the first image is drawn, and only when it fills the whole screen; other layouts, and any
// giflib error, go back to Qt's reader as NotServed.
GifResult readGif(const QByteArray &data, const ImageAllocator &allocate, LoadedPicture &out)
{
    // giflib's read callback counts bytes in int.
    if (data.size() > std::numeric_limits<int>::max())
        return GifResult::NotServed;
    GifSource source { bytes(data), int(data.size()), 0 };
    int error = 0;
    const std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, gifRead, &error));
    if (!gif)
        return GifResult::NotServed;
    int transparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            return GifResult::NotServed;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *extension = nullptr;
            if (DGifGetExtension(gif.get(), &code, &extension) == GIF_ERROR)
                return GifResult::NotServed;
            // In a graphic control block, byte 0 is the block's length, bit 0 of byte 1 says
            // whether there is a transparent colour, and byte 4 gives its index.
            if (code == GRAPHICS_EXT_FUNC_CODE && extension && extension[0] >= 4)
                transparent = (extension[1] & 1) ? extension[4] : -1;
            // The remaining sub-blocks must be consumed before the next record can be read.
            while (extension) {
                if (DGifGetExtensionNext(gif.get(), &extension) == GIF_ERROR)
                    return GifResult::NotServed;
            }
            continue;
        }
        // A trailer or an unknown record before any image is left to Qt.
        if (record != IMAGE_DESC_RECORD_TYPE)
            return GifResult::NotServed;
        break;
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
        return GifResult::NotServed;
    const GifImageDesc &frame = gif->Image;
    const ColorMapObject *colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    const QSize size(gif->SWidth, gif->SHeight);
    // A frame offset from the origin or smaller than the screen would leave pixels this reader
    // never paints.
    if (!colours || frame.Left != 0 || frame.Top != 0 || frame.Width != size.width()
            || frame.Height != size.height() || size.isEmpty())
        return GifResult::NotServed;

    const QImage::Format format =
            transparent >= 0 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QRgb table[256];
    // Filled to 256 entries by repeating the last colour, so any index byte can be looked up: with
    // 4 colours, index 9 reads colour 3. readRow still rejects indices beyond the table.
    for (int i = 0; i < 256; ++i) {
        const GifColorType &colour = colours->Colors[qMin(i, colours->ColorCount - 1)];
        table[i] = qRgb(colour.Red, colour.Green, colour.Blue);
    }
    // A fully transparent pixel is zero in premultiplied ARGB.
    if (transparent >= 0)
        table[transparent] = 0;
    QImage image = allocate(size, format);
    if (image.isNull() || image.format() != format) {
        out = refused(Failure::TooLarge, size);
        return GifResult::Refused;
    }
    std::vector<GifPixelType> line(size_t(size.width()));
    int rowsRead = 0;
    // rowsRead counts rows in file order, so progress stays in order even for interlaced rows.
    const auto readRow = [&](int y) {
        if ((rowsRead++ & 15) == 0)
            PictureDecoder::reportRows(rowsRead, size.height());
        if (DGifGetLine(gif.get(), line.data(), size.width()) == GIF_ERROR)
            return false;
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        bool inTable = true;
        for (int x = 0; x < size.width(); ++x) {
            inTable &= line[size_t(x)] < colours->ColorCount;
            row[x] = table[line[size_t(x)]];
        }
        return inTable;
    };
    bool ok = true;
    if (frame.Interlace) {
        // GIF interlacing stores rows in four passes. For 10 rows: 0 and 8, then 4, then 2 and 6,
        // then 1, 3, 5, 7 and 9.
        static const int starts[] = { 0, 4, 2, 1 };
        static const int steps[] = { 8, 8, 4, 2 };
        for (int pass = 0; pass < 4 && ok; ++pass) {
            for (int y = starts[pass]; y < size.height() && ok; y += steps[pass])
                ok = readRow(y);
        }
    } else {
        for (int y = 0; y < size.height() && ok; ++y)
            ok = readRow(y);
    }
    if (!ok)
        return GifResult::NotServed;
    out = LoadedPicture::loaded(image);
    return GifResult::Done;
}

// Only 8-bit RGB in strips, starting at the top row, is decoded here; any other layout returns
// NotServed so that Qt's reader takes it.
TiffResult readTiff(const QByteArray &data, const ImageAllocator &allocate, LoadedPicture &out)
{
    TiffSource source { bytes(data), toff_t(data.size()), 0 };
    const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions *)> options(
            TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options)
        return TiffResult::NotServed;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), tiffQuiet, nullptr);
    // libtiff's own buffers stay small beside the picture: a strip or a row.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), 256 << 20);
    // libtiff reaches the data only through the callbacks above; nothing is opened by name.
    const std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt("picture", "r", &source,
            tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap, tiffUnmap,
            options.get()));
    if (!tiff)
        return TiffResult::NotServed;

    // Eight-bit RGB in strips, top row first, the way most programs write it; the
    // rest (alpha, other depths and colour models, tiles) Qt's reader decodes.
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t photometric = 0;
    uint16_t bits = 0;
    uint16_t samples = 0;
    uint16_t planar = 0;
    uint16_t sampleFormat = 0;
    uint16_t orientation = 0;
    uint16_t compression = 0;
    // The Defaulted getters give the TIFF default when a tag is absent; width, height and
    // photometric have none and must be present.
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width)
            || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height)
            || !TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric)
            || !TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits)
            || !TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples)
            || !TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar)
            || !TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &sampleFormat)
            || !TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation)
            || !TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &compression))
        return TiffResult::NotServed;
    if (photometric != PHOTOMETRIC_RGB || bits != 8 || samples != 3
            || planar != PLANARCONFIG_CONTIG || sampleFormat != SAMPLEFORMAT_UINT
            || orientation != ORIENTATION_TOPLEFT || TIFFIsTiled(tiff.get())
            || !TIFFIsCODECConfigured(compression) || width == 0 || height == 0
            || width > uint32_t(std::numeric_limits<int>::max())
            || height > uint32_t(std::numeric_limits<int>::max()))
        return TiffResult::NotServed;
    const QSize size { int(width), int(height) };
    if (PictureKinds::tooLarge(size)) {
        out = refused(Failure::TooLarge, size);
        return TiffResult::Refused;
    }
    // The line buffer holds exactly three bytes a pixel, for example 3000 for a width of 1000; any
    // other scanline size goes to Qt.
    if (TIFFScanlineSize64(tiff.get()) != uint64_t(width) * 3)
        return TiffResult::NotServed;

    QImage image = allocate(size, QImage::Format_RGB32);
    if (image.isNull() || image.format() != QImage::Format_RGB32) {
        out = refused(Failure::TooLarge, size);
        return TiffResult::Refused;
    }
    std::vector<uchar> line(size_t(width) * 3);
    // Rows are read in increasing order, as libtiff needs for compressed strips. A read error here
    // refuses the picture instead of handing it to Qt.
    for (int y = 0; y < size.height(); ++y) {
        if ((y & 63) == 0)
            PictureDecoder::reportRows(y, size.height());
        if (TIFFReadScanline(tiff.get(), line.data(), uint32_t(y), 0) < 0) {
            out = refused(Failure::Damaged);
            return TiffResult::Refused;
        }
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        const uchar *rgb = line.data();
        for (int x = 0; x < size.width(); ++x, rgb += 3)
            row[x] = qRgb(rgb[0], rgb[1], rgb[2]);
    }
    out = LoadedPicture::loaded(image);
    return TiffResult::Done;
}

// Follows the markers from the start marker to the end marker FF D9; the file counts as complete
// only if that marker is reached inside the data.
bool jpegComplete(const QByteArray &data)
{
    const uchar *p = bytes(data);
    const qsizetype length = data.size();
    if (length < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    const auto isRestart = [](uchar marker) { return marker >= 0xD0 && marker <= 0xD7; };
    qsizetype pos = 2;
    for (;;) {
        // Stray bytes between segments are tolerated by decoders, so by us too.
        const void *ff = std::memchr(p + pos, 0xFF, size_t(length - pos));
        if (!ff)
            return false;
        pos = static_cast<const uchar *>(ff) - p;
        // Runs of FF are fill bytes before a marker.
        while (pos < length && p[pos] == 0xFF)
            ++pos;
        if (pos >= length)
            return false;
        const uchar marker = p[pos++];
        if (marker == 0xD9)
            return true;
        // These markers carry no length field.
        if (marker == 0x00 || marker == 0x01 || isRestart(marker))
            continue;
        if (length - pos < 2)
            return false;
        const quint16 segment = qFromBigEndian<quint16>(p + pos);
        // The length counts its own two bytes, so it is at least 2: FF E0 with length 16 skips 2
        // length bytes and 14 of data.
        if (segment < 2 || segment > length - pos)
            return false;
        pos += segment;
        // Only a start-of-scan marker is followed by entropy-coded data.
        if (marker != 0xDA)
            continue;
        // Entropy-coded data runs to the next marker that is neither a stuffed zero nor a
        // restart.
        for (;;) {
            const void *next = std::memchr(p + pos, 0xFF, size_t(length - pos));
            if (!next)
                return false;
            pos = static_cast<const uchar *>(next) - p;
            if (pos + 1 >= length)
                return false;
            const uchar following = p[pos + 1];
            if (following != 0x00 && following != 0xFF && !isRestart(following))
                break;
            // FF 00 and restart markers are skipped whole. For FF FF only one byte is skipped, so
            // that the second FF is examined again. The break leaves `pos` on the FF, which the
            // outer loop then finds as the next marker.
            pos += following == 0xFF ? 1 : 2;
        }
    }
}

Result readJpeg(const QByteArray &data, const ImageAllocator &allocate, LoadedPicture &out)
{
    // JPEG files begin with the start marker FF D8 followed by the next marker's FF.
    if (data.size() < 3 || bytes(data)[0] != 0xFF || bytes(data)[1] != 0xD8
            || bytes(data)[2] != 0xFF) {
        out = refused(Failure::NotThisKind);
        return Result::Refused;
    }
    jpeg_decompress_struct info {};
    JpegErrors errors {};
    // error_exit is replaced, so libjpeg's errors jump instead of ending the process.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegQuiet;
    errors.manager.output_message = jpegNoOutput;
    jpeg_create_decompress(&info);
    // At most the picture's own size in libjpeg's working memory.
    info.mem->max_memory_to_use = 512L * 1024 * 1024;
    auto decoding = std::make_unique<Decoding>();
    const JpegStep step = jpegRows(&info, &data, &allocate, decoding.get());
    // Runs after success and after a jump alike, so libjpeg's memory is freed on both paths.
    jpeg_destroy_decompress(&info);
    if (step == JpegStep::Failed) {
        out = refused(decoding->failure, decoding->claimedSize);
        return Result::Refused;
    }
    out = LoadedPicture::loaded(decoding->image);
    return Result::Done;
}

Result readPng(const QByteArray &data, const ImageAllocator &allocate, LoadedPicture &out)
{
    // The 8-byte PNG signature.
    if (data.size() < 8 || png_sig_cmp(bytes(data), 0, 8) != 0) {
        out = refused(Failure::NotThisKind);
        return Result::Refused;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        out = refused(Failure::Damaged);
        return Result::Refused;
    }
    // Text, colour-profile and the other side chunks are read into memory whole (the
    // compressed ones inflated): a few bytes of file can ask for gigabytes. Nothing
    // the view shows comes from them, so libpng passes over them unread.
    static const png_byte ignored[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0tIME\0pCAL\0"
                                      "sCAL\0hIST\0oFFs\0pHYs\0sBIT\0bKGD\0cHRM\0gAMA\0sRGB";
    // Seventeen four-letter names each end with a NUL (the last one with the literal's own), 85
    // bytes in all, so dividing by 5 gives the count.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, ignored, int(sizeof ignored / 5));
    // Caps the memory libpng allocates for any one chunk at 8 MB.
    png_set_chunk_malloc_max(png, 8 * 1024 * 1024);
    PngSource source { bytes(data), size_t(data.size()), 0 };
    png_set_read_fn(png, &source, pngRead);
    auto decoding = std::make_unique<Decoding>();
    const bool done = pngRows(png, info, &allocate, decoding.get());
    // Frees both structs whatever the outcome; the image stays in `decoding`.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!done) {
        out = refused(decoding->failure, decoding->claimedSize);
        return Result::Refused;
    }
    out = LoadedPicture::loaded(decoding->image);
    return Result::Done;
}

} // namespace RasterReaders
