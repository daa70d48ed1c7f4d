/*
 * Checks PictureLoader::load against files written into a temporary folder, both pictures it must
 * decode and files it must turn away. Each loads row gives a file name, its bytes, the expected
 * size and colour probes; loads writes the bytes through put, loads them, and checks for an empty
 * error, the size, the pixel format and every probe. Each refuses row gives how the path is
 * prepared, the name, the bytes and the exact message; refuses checks that message and a null
 * image, and that the answer came in under half of DecoderProcess::timeLimit(). Sample bytes come
 * from Qt's own image writers, a hand-built TIFF, fixture files, and helpers that patch a single
 * header field.
 */
#include "DecoderProcess.h"
#include "PictureLoader.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

using Probes = QList<QPair<QPoint, QColor>>;

// One temporary folder serves every row for the life of the test object, so a name used by several
// rows, such as "cut.bmp", is simply rewritten by put each time.
class TestPictureLoader : public QObject
{
    Q_OBJECT

private slots:
    void loads_data();
    void loads();
    void refuses_data();
    void refuses();

private:
    QString put(const QString &fileName, const QByteArray &content);
    QTemporaryDir m_dir;
};

namespace {

const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);
// An expected colour of alpha 0 tells looksLike to demand full transparency and to ignore the
// colour channels.
const QColor Clear(Qt::transparent);

// The left half red, the right half blue.
QByteArray halves(const char *format, QSize size = QSize(64, 48))
{
    // RGB32 has no alpha, so every sample written from this image is fully opaque.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Red);
    for (int y = 0; y < image.height(); ++y) {
        // The blue half starts at width / 2: for 64 columns, x 0..31 stay red and x 32..63 turn
        // blue.
        for (int x = image.width() / 2; x < image.width(); ++x)
            image.setPixelColor(x, y, Blue);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A missing encoder stops the whole run here, instead of letting rows go on with empty bytes.
    if (!writer.write(image))
        qFatal("cannot write a %s sample: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// Eight-bit RGB TIFF written by hand with its directory ahead of the rows, as
// some scanners write it: a cut copy still opens, and its rows stop short.
// Without rows given, the left half red and the right half blue.
QByteArray tiffDirectoryFirst(QSize size, QByteArray rows = {})
{
    if (rows.isEmpty()) {
        // Three bytes per pixel, red then blue by column, so 64×48 gives 9216 bytes; the explicit
        // length 3 keeps the embedded zero bytes, which would otherwise end the literal early.
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x)
                rows += x < size.width() / 2 ? QByteArray("\xff\0\0", 3) : QByteArray("\0\0\xff", 3);
        }
    }
    // One 12-byte directory entry, written field by field in little-endian order below.
    struct Entry
    {
        quint16 tag;
        quint16 type; // 3 short, 4 long
        quint32 count;
        quint32 value;
    };
    constexpr quint32 Entries = 10;
    // 8 header bytes + 2 for the entry count + 10 × 12 for the entries + 4 for the next-directory
    // offset = 134; the three 16-bit bit counts take 6 more, so the rows start at RowsAt = 140.
    constexpr quint32 BitsAt = 8 + 2 + Entries * 12 + 4;
    constexpr quint32 RowsAt = BitsAt + 6;
    const quint32 width = quint32(size.width());
    const quint32 height = quint32(size.height());
    // The entries carry the width, the height, the offset of the three bit counts (three shorts do
    // not fit in the 4 value bytes), the rows offset and the byte count width × height × 3, for
    // example 9216 at 64×48. They state the full size even when shorter rows are passed in, as in
    // the 60000×60000 row given only 3000 bytes.
    const Entry entries[Entries] = { { 256, 4, 1, width }, { 257, 4, 1, height },
        { 258, 3, 3, BitsAt }, { 259, 3, 1, 1 }, { 262, 3, 1, 2 }, { 273, 4, 1, RowsAt },
        { 277, 3, 1, 3 }, { 278, 4, 1, height }, { 279, 4, 1, width * height * 3 },
        { 284, 3, 1, 1 } };
    // The zero fill leaves the next-directory offset after the last entry at 0, so only one
    // directory is described.
    QByteArray tiff(RowsAt, '\0');
    char *at = tiff.data();
    // "II" selects little-endian byte order and "*" is 42; offset 8 puts the directory right after
    // this 8-byte header.
    std::memcpy(at, "II*\0", 4);
    qToLittleEndian<quint32>(8, at + 4);
    qToLittleEndian<quint16>(Entries, at + 8);
    for (quint32 i = 0; i < Entries; ++i) {
        char *entry = at + 10 + 12 * i;
        qToLittleEndian<quint16>(entries[i].tag, entry);
        qToLittleEndian<quint16>(entries[i].type, entry + 2);
        qToLittleEndian<quint32>(entries[i].count, entry + 4);
        qToLittleEndian<quint32>(entries[i].value, entry + 8);
    }
    for (int sample = 0; sample < 3; ++sample)
        qToLittleEndian<quint16>(8, at + BitsAt + 2 * sample);
    return tiff + rows;
}

QByteArray fixture(const QString &name)
{
    // ZONEFOLD_FIXTURES must expand to a string literal, since it is joined to "/" at compile
    // time.
    QFile file(QStringLiteral(ZONEFOLD_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(file.fileName()));
    return file.readAll();
}

// The middle of each half of 64×48, plus one point near the top-left corner (red) and one near the
// bottom-right (blue).
const Probes HalvesProbes
        = { { { 16, 24 }, Red }, { { 48, 24 }, Blue }, { { 2, 2 }, Red }, { { 61, 45 }, Blue } };

// Inside each shape near its corners, and just outside them: a frame taken from the
// drawing instead of the header moves the shapes by tens of pixels.
const Probes ShapesProbes = {
    { { 45, 45 }, Red },
    { { 195, 155 }, Red },
    { { 120, 100 }, Red },
    { { 35, 100 }, Clear },
    { { 120, 165 }, Clear },
    { { 290, 180 }, Blue },
    { { 290, 105 }, Blue },
    { { 290, 255 }, Blue },
    { { 225, 180 }, Blue },
    { { 355, 180 }, Blue },
    { { 230, 110 }, Clear },
    { { 5, 5 }, Clear },
    { { 395, 295 }, Clear },
};

// Transparent where nothing was drawn; elsewhere opaque and near the colour, as JPEG
// shifts colours a little.
bool looksLike(const QColor &seen, const QColor &expected)
{
    if (expected.alpha() == 0)
        return seen.alpha() == 0;
    // Each channel may be off by at most 47, so a JPEG red of (250, 10, 5) still counts as red.
    return seen.alpha() == 255 && qAbs(seen.red() - expected.red()) < 48
            && qAbs(seen.green() - expected.green()) < 48
            && qAbs(seen.blue() - expected.blue()) < 48;
}

QByteArray withWmfUnitsPerInch(QByteArray wmf, quint16 unitsPerInch)
{
    // The field at byte 14 is written before the checksum, because the XOR of the ten
    // little-endian words in bytes 0..19 covers it; the result goes to bytes 20..21, the last two
    // of the 22 bytes that the plain WMF row drops with mid(22).
    qToLittleEndian<quint16>(unitsPerInch, wmf.data() + 14);
    quint16 checksum = 0;
    for (int at = 0; at < 20; at += 2)
        checksum ^= qFromLittleEndian<quint16>(wmf.constData() + at);
    qToLittleEndian<quint16>(checksum, wmf.data() + 20);
    return wmf;
}

QByteArray withEmfFrameRight(QByteArray emf, qint32 right)
{
    // The array comes in by value, so the caller's fixture bytes stay as they were for the other
    // rows.
    qToLittleEndian<qint32>(right, emf.data() + 32);
    return emf;
}

QByteArray withBmpWidth(QByteArray bmp, qint32 width)
{
    // Only the 32-bit width at byte 18 changes; the matching refuses row expects the height to
    // read back as 48.
    qToLittleEndian<qint32>(width, bmp.data() + 18);
    return bmp;
}

QString damaged(const char *name)
{
    // Every truncated or corrupted row expects this one message, with only the file name changing.
    return QStringLiteral("画像 %1 は途中で切れているか壊れています").arg(QLatin1String(name));
}

} // namespace

QString TestPictureLoader::put(const QString &fileName, const QByteArray &content)
{
    // Parent folders are made first, so names like "v1.png/photo" can be written; WriteOnly
    // truncates any earlier file of that name, and a short write ends the run.
    const QString path = m_dir.filePath(fileName);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestPictureLoader::loads_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Probes>("probes");

    const QSize halvesSize(64, 48);
    QTest::newRow("bmp") << "sample.bmp" << halves("bmp") << halvesSize << HalvesProbes;
    QTest::newRow("jpg") << "sample.jpg" << halves("jpeg") << halvesSize << HalvesProbes;
    QTest::newRow("jpeg") << "sample.jpeg" << halves("jpeg") << halvesSize << HalvesProbes;
    QTest::newRow("png") << "sample.png" << halves("png") << halvesSize << HalvesProbes;
    // The GIF comes from a 40×30 fixture; (39, 29) is its bottom-right pixel.
    QTest::newRow("gif") << "sample.gif" << fixture("halves.gif") << QSize(40, 30)
                         << Probes { { { 10, 15 }, Red }, { { 30, 15 }, Blue },
                                { { 39, 29 }, Blue } };
    QTest::newRow("ico") << "sample.ico" << halves("ico") << halvesSize << HalvesProbes;
    // Both metafiles must come out at the 400×300 their headers give, which ShapesProbes checks
    // against shapes moved by a wrong frame.
    QTest::newRow("wmf") << "shapes.wmf" << fixture("shapes.wmf") << QSize(400, 300)
                         << ShapesProbes;
    // Without a placeable header there is no frame: the drawing itself is the picture.
    QTest::newRow("wmf without placeable header")
            << "plain.wmf" << fixture("shapes.wmf").mid(22) << QSize(320, 220)
            << Probes { { { 3, 3 }, Red }, { { 157, 117 }, Red }, { { 170, 60 }, Clear },
                   { { 250, 140 }, Blue }, { { 250, 65 }, Blue }, { { 185, 70 }, Clear },
                   { { 3, 215 }, Clear } };
    QTest::newRow("emf") << "shapes.emf" << fixture("shapes.emf") << QSize(400, 300)
                         << ShapesProbes;
    QTest::newRow("tif") << "sample.tif" << halves("tiff") << halvesSize << HalvesProbes;
    QTest::newRow("tiff") << "sample.tiff" << halves("tiff") << halvesSize << HalvesProbes;
    QTest::newRow("tiff with its directory first")
            << "scan.tiff" << tiffDirectoryFirst(halvesSize) << halvesSize << HalvesProbes;
    // Upper-case and mixed-case suffixes must load like lower-case ones.
    QTest::newRow("PHOTO.JPG") << "PHOTO.JPG" << halves("jpeg") << halvesSize << HalvesProbes;
    QTest::newRow("Shapes.Emf") << "Shapes.Emf" << fixture("shapes.emf") << QSize(400, 300)
                                << ShapesProbes;
    // Only the last suffix decides the format, and a name that is only a suffix still has one.
    QTest::newRow("bmp named x.png.bmp")
            << "x.png.bmp" << halves("bmp") << halvesSize << HalvesProbes;
    QTest::newRow(".png") << ".png" << halves("png") << halvesSize << HalvesProbes;
    // 192 MB decoded, past Qt's default allocation limit of 128 MB.
    QTest::newRow("8000x6000 photo")
            << "camera.jpg" << halves("jpeg", QSize(8000, 6000)) << QSize(8000, 6000)
            << Probes { { { 100, 100 }, Red }, { { 3900, 5900 }, Red }, { { 4100, 100 }, Blue },
                   { { 7999, 5999 }, Blue } };
}

void TestPictureLoader::loads()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QSize, size);
    QFETCH(Probes, probes);

    const LoadedPicture picture = PictureLoader::load(put(fileName, content));
    QCOMPARE(picture.error, QString());
    QCOMPARE(picture.image.size(), size);
    // Opaque pictures may come back as RGB32, those with transparent parts, like the metafiles, as
    // premultiplied ARGB; no other format passes.
    QVERIFY(picture.image.format() == QImage::Format_RGB32
            || picture.image.format() == QImage::Format_ARGB32_Premultiplied);
    for (const auto &[at, expected] : probes) {
        const QColor seen = picture.image.pixelColor(at);
        // On failure the message gives the probe point and both colours as #AARRGGBB.
        QVERIFY2(looksLike(seen, expected),
                qPrintable(QStringLiteral("at %1,%2: %3 instead of %4")
                                   .arg(QString::number(at.x()), QString::number(at.y()),
                                           seen.name(QColor::HexArgb),
                                           expected.name(QColor::HexArgb))));
    }
}

void TestPictureLoader::refuses_data()
{
    QTest::addColumn<QString>("entry"); // "file", "folder", "none" or "sparse" (2 GiB)
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");

    const QByteArray png = halves("png");
    const QByteArray jpeg = halves("jpeg");
    const QByteArray bmp = halves("bmp");
    const QByteArray gif = fixture("halves.gif");
    const QByteArray wmf = fixture("shapes.wmf");
    const QByteArray emf = fixture("shapes.emf");

    // Bytes that decode fine in another format are still refused when they do not match the file's
    // own suffix.
    QTest::newRow("png named .jpg")
            << "file"
            << "photo.jpg" << png << "photo.jpg は .jpg の画像として読めません";
    QTest::newRow("gif named .PNG")
            << "file"
            << "anim.PNG" << gif << "anim.PNG は .PNG の画像として読めません";
    QTest::newRow("jpeg named .tif")
            << "file"
            << "scan.tif" << jpeg << "scan.tif は .tif の画像として読めません";
    QTest::newRow("emf named .wmf")
            << "file"
            << "clip.wmf" << emf << "clip.wmf は .wmf の画像として読めません";
    QTest::newRow("wmf named .emf")
            << "file"
            << "clip.emf" << wmf << "clip.emf は .emf の画像として読めません";
    QTest::newRow("text named .bmp")
            << "file"
            << "notes.bmp" << QByteArray("hello\r\n") << "notes.bmp は .bmp の画像として読めません";
    QTest::newRow("empty .ico") << "file"
                                << "empty.ico" << QByteArray()
                                << "empty.ico は .ico の画像として読めません";

    // An unknown suffix, or .svg, is refused by name before the content matters.
    QTest::newRow("unknown extension .xyz")
            << "file"
            << "photo.xyz" << png << "拡張子 .xyz の画像形式は処理できません";
    QTest::newRow("unknown extension .PSD")
            << "file"
            << "layers.PSD" << png << "拡張子 .PSD の画像形式は処理できません";
    QTest::newRow("svg, which Qt could read")
            << "file"
            << "logo.svg" << QByteArray("<svg/>") << "拡張子 .svg の画像形式は処理できません";
    // A name with no suffix is reported with a bare "."; a dot in a folder name does not count as
    // the file's suffix.
    QTest::newRow("no extension") << "file"
                                  << "README" << png << "拡張子 . の画像形式は処理できません";
    QTest::newRow("dotted folder, no extension")
            << "file"
            << "v1.png/photo" << png << "拡張子 . の画像形式は処理できません";
    // With a missing file of unknown suffix, the suffix message wins, so the suffix is judged
    // before the file's existence.
    QTest::newRow("missing .xyz") << "none"
                                  << "missing.xyz" << QByteArray()
                                  << "拡張子 .xyz の画像形式は処理できません";

    QTest::newRow("missing file") << "none"
                                  << "missing.png" << QByteArray()
                                  << "ファイル missing.png が見つかりません";
    QTest::newRow("folder named .png")
            << "folder"
            << "folder.png" << QByteArray() << "ファイル folder.png を開けません";
    // The 2 GiB size comes from refuses resizing a written bmp, not from these bytes.
    QTest::newRow("2 GiB bmp") << "sparse"
                               << "big.bmp" << bmp << "ファイル big.bmp が大きすぎます";

    QTest::newRow("bmp short by two bytes")
            << "file"
            << "cut.bmp" << bmp.left(bmp.size() - 2) << damaged("cut.bmp");
    QTest::newRow("bmp cut in half") << "file"
                                     << "cut.bmp" << bmp.left(bmp.size() / 2) << damaged("cut.bmp");
    QTest::newRow("jpg cut in its scan")
            << "file"
            << "cut.jpg" << jpeg.left(jpeg.size() - 10) << damaged("cut.jpg");
    QTest::newRow("jpg cut in its tables")
            << "file"
            << "cut.jpg" << jpeg.left(jpeg.size() / 2) << damaged("cut.jpg");
    QTest::newRow("png cut in half") << "file"
                                     << "cut.png" << png.left(png.size() / 2) << damaged("cut.png");
    QTest::newRow("gif cut in its image data")
            << "file"
            << "cut.gif" << gif.left(gif.size() / 2) << damaged("cut.gif");
    const QByteArray ico = halves("ico");
    QTest::newRow("ico cut in half") << "file"
                                     << "cut.ico" << ico.left(ico.size() / 2) << damaged("cut.ico");
    const QByteArray tiff = halves("tiff");
    QTest::newRow("tif cut in half")
            << "file"
            << "cut.tif" << tiff.left(tiff.size() / 2) << damaged("cut.tif");
    const QByteArray tiffFirst = tiffDirectoryFirst(QSize(64, 48));
    // 64 × 3 × 10 = 1920 bytes, the last ten rows of 64 pixels, while the directory still claims
    // 48 rows.
    QTest::newRow("tif with its last rows cut off")
            << "file"
            << "cut.tif" << tiffFirst.left(tiffFirst.size() - 64 * 3 * 10) << damaged("cut.tif");
    QTest::newRow("wmf without its last record")
            << "file"
            << "cut.wmf" << wmf.left(wmf.size() - 6) << damaged("cut.wmf");
    QTest::newRow("wmf cut in its header") << "file"
                                           << "cut.wmf" << wmf.left(30) << damaged("cut.wmf");
    QTest::newRow("emf without its last record")
            << "file"
            << "cut.emf" << emf.left(emf.size() - 20) << damaged("cut.emf");
    QTest::newRow("emf cut in a record")
            << "file"
            << "cut.emf" << emf.left(emf.size() - 30) << damaged("cut.emf");
    // Zero units per inch counts as damage rather than as an oversized picture.
    QTest::newRow("wmf with zero units per inch")
            << "file"
            << "zero.wmf" << withWmfUnitsPerInch(wmf, 0) << damaged("zero.wmf");

    // Oversized pictures are named with the width×height their header claims.
    QTest::newRow("png bomb 60000x60000")
            << "file"
            << "bomb.png" << fixture("bomb.png") << "画像 bomb.png が大きすぎます (60000×60000)";
    QTest::newRow("bmp header claiming 70000 wide")
            << "file"
            << "wide.bmp" << withBmpWidth(bmp, 70000) << "画像 wide.bmp が大きすぎます (70000×48)";
    QTest::newRow("tif header claiming 60000x60000")
            << "file"
            << "huge.tif" << tiffDirectoryFirst(QSize(60000, 60000), QByteArray(3000, '\x7f'))
            << "画像 huge.tif が大きすぎます (60000×60000)";
    QTest::newRow("wmf header at one unit per inch")
            << "file"
            << "huge.wmf" << withWmfUnitsPerInch(wmf, 1)
            << "画像 huge.wmf が大きすぎます (576000×432000)";
    QTest::newRow("emf frame 15270287 wide") << "file"
                                             << "huge.emf" << withEmfFrameRight(emf, 404026344)
                                             << "画像 huge.emf が大きすぎます (15270287×300)";
}

void TestPictureLoader::refuses()
{
    QFETCH(QString, entry);
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);

    // Rows of kind "none" and "folder" use this path without writing a file there.
    QString path = m_dir.filePath(fileName);
    if (entry == QLatin1String("file") || entry == QLatin1String("sparse"))
        path = put(fileName, content);
    if (entry == QLatin1String("sparse"))
        QVERIFY(QFile::resize(path, 2LL << 30));
    else if (entry == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));

    // The timer covers only the load call, not preparing the file.
    QElapsedTimer timer;
    timer.start();
    const LoadedPicture picture = PictureLoader::load(path);
    QCOMPARE(picture.error, error);
    QVERIFY(picture.image.isNull());
    // Refused from what the file says of itself, not after working through it: long
    // before the time bound would stop a decoder.
    QVERIFY2(timer.elapsed() < DecoderProcess::timeLimit() / 2,
            qPrintable(QString::number(timer.elapsed())));
}

QTEST_GUILESS_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"
