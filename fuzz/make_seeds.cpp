// Writes the starting inputs of the picture harnesses into <folder>/<harness>/: small
// pictures of each kind in the variants Qt writes (colour, grey, palette, alpha,
// progressive), and the picture fixtures of the tests.
//   zonefold_fuzz_seeds <folder>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>

namespace {

// Root folder from the command line; put creates one subfolder per harness beneath it.
QString folder;

// Creates the harness folder if needed and writes one seed; a failed open or a short write ends
// the whole run with status 1.
void put(const QString &harness, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(folder + u'/' + harness);
    QFile file(folder + u'/' + harness + u'/' + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// Encodes `image` in memory. A quality of -1 leaves the writer's default, and compression is set
// only when it is 0 or more; the seeds named lzw pass 1 for TIFF. Progressive writing matters only
// to formats that support it, here JPEG. Any write failure exits with status 1.
QByteArray encoded(const QImage &image, const char *format, int quality = -1,
        int compression = -1, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (compression >= 0)
        writer.setCompression(compression);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write a %s seed: %s\n", format,
                qPrintable(writer.errorString()));
        std::exit(1);
    }
    return bytes;
}

// Paints on a transparent ARGB32 canvas, then converts it. For 9×7 the opaque red block is 4
// pixels wide (9 / 2), and the translucent blue ellipse fills the rectangle from (3, 1) of size
// 6×5. So the picture has opaque, translucent and empty pixels, and the grey, palette and mono
// conversions differ from it.
QImage drawing(QSize size, QImage::Format format)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(0, 0, size.width() / 2, size.height(), QColor(255, 0, 0));
    painter.setBrush(QColor(0, 0, 255, 160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(QPoint(size.width() / 3, 1), size - QSize(size.width() / 3, 2)));
    painter.end();
    return image.convertToFormat(format);
}

// ZONEFOLD_FIXTURES is a string literal given at build time; a fixture that cannot be opened ends
// the run with status 1.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(ZONEFOLD_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "missing fixture %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    return file.readAll();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Exactly one argument, the output folder; anything else exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: zonefold_fuzz_seeds <folder>\n");
        return 2;
    }
    folder = QString::fromLocal8Bit(argv[1]);
    const QSize small(9, 7);
    const QImage rgb = drawing(small, QImage::Format_RGB32);
    const QImage argb = drawing(small, QImage::Format_ARGB32);
    const QImage grey = drawing(small, QImage::Format_Grayscale8);
    const QImage palette = drawing(small, QImage::Format_Indexed8);
    const QImage mono = drawing(small, QImage::Format_Mono);

    // Each folder is named after its harness, so the harness finds its seeds there.
    const QString checked = QStringLiteral("fuzz_jpeg_bmp_gif");
    put(checked, QStringLiteral("rgb.bmp"), encoded(rgb, "bmp"));
    put(checked, QStringLiteral("palette.bmp"), encoded(palette, "bmp"));
    put(checked, QStringLiteral("mono.bmp"), encoded(mono, "bmp"));
    put(checked, QStringLiteral("argb.bmp"), encoded(argb, "bmp"));
    put(checked, QStringLiteral("rgb.jpg"), encoded(rgb, "jpeg", 50));
    put(checked, QStringLiteral("grey.jpg"), encoded(grey, "jpeg", 50));
    put(checked, QStringLiteral("progressive.jpg"), encoded(rgb, "jpeg", 50, -1, true));
    put(checked, QStringLiteral("halves.gif"), fixture(QStringLiteral("halves.gif")));

    const QString judged = QStringLiteral("fuzz_png_tiff_ico");
    put(judged, QStringLiteral("rgb.png"), encoded(rgb, "png"));
    put(judged, QStringLiteral("argb.png"), encoded(argb, "png"));
    put(judged, QStringLiteral("grey.png"), encoded(grey, "png"));
    put(judged, QStringLiteral("palette.png"), encoded(palette, "png"));
    // A test fixture, put among the generated seeds as one more starting input.
    put(judged, QStringLiteral("bomb.png"), fixture(QStringLiteral("bomb.png")));
    put(judged, QStringLiteral("rgb.tif"), encoded(rgb, "tiff"));
    put(judged, QStringLiteral("lzw.tif"), encoded(argb, "tiff", -1, 1));
    put(judged, QStringLiteral("lzw-rgb.tif"), encoded(rgb, "tiff", -1, 1));
    put(judged, QStringLiteral("grey.tif"), encoded(grey, "tiff"));
    put(judged, QStringLiteral("mono.tif"), encoded(mono, "tiff"));
    put(judged, QStringLiteral("rgb.ico"), encoded(rgb, "ico"));
    put(judged, QStringLiteral("argb.ico"), encoded(argb, "ico"));
    put(judged, QStringLiteral("palette.ico"), encoded(palette, "ico"));

    const QString metafiles = QStringLiteral("fuzz_metafile");
    const QByteArray wmf = fixture(QStringLiteral("shapes.wmf"));
    put(metafiles, QStringLiteral("shapes.wmf"), wmf);
    // The same metafile without its first 22 bytes, so it no longer begins with the 0x9AC6CDD7
    // value that fuzz_metafile checks first. The harness must then choose WMF from what follows.
    put(metafiles, QStringLiteral("plain.wmf"), wmf.mid(22));
    // The EMF seed starts with the value 1 that fuzz_metafile takes for EMF.
    put(metafiles, QStringLiteral("shapes.emf"), fixture(QStringLiteral("shapes.emf")));
    return 0;
}
