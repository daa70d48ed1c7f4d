#include "DecoderProcess.h"
#include "DecoderReply.h"
#include "InstallLayout.h"
#include "PictureDecoder.h"
#include "PictureLoader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A picture with every kind of detail a decoder can get wrong: smooth colour,
// hard edges, and, where asked for, graded transparency.
QImage sample(QImage::Format format, QSize size = QSize(97, 61))
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = format == QImage::Format_ARGB32 ? (x * 255) / (size.width() - 1) : 255;
            image.setPixel(x, y, qRgba((x * 7) & 255, (y * 11) & 255, ((x + y) * 5) & 255, alpha));
        }
    }
    QPainter(&image).fillRect(QRect(10, 10, 30, 20), QColor(20, 200, 40));
    return image.convertToFormat(format);
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("cannot write a %s sample: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(ZONEFOLD_FIXTURES "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// How Qt's reader alone sees the file, in the colours the view paints.
QImage byQt(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(false);
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage inProcess(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QFileInfo info(path);
    return PictureDecoder::decode(file.handle(), info.suffix(), info.fileName()).image;
}

// True when the picture's pixels lie in a shared segment the decoder filled.
bool inDecoderSegment(const QImage &image)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const quintptr at = quintptr(image.constBits());
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (!line.contains("memfd:zonefold-picture"))
            continue;
        const QList<QByteArray> range = line.split(' ').value(0).split('-');
        const quintptr from = range.value(0).toULongLong(nullptr, 16);
        const quintptr to = range.value(1).toULongLong(nullptr, 16);
        if (at >= from && at + quintptr(image.sizeInBytes()) <= to)
            return true;
    }
    return false;
}

QString notLoaded(const QString &name)
{
    return QStringLiteral("画像 %1 を読み込めませんでした").arg(name);
}

// The time bound given to a decoder that never ends by itself. Any bound gives the
// same outcome there, so a short one keeps the test short.
constexpr int EndlessBound = 1500;

// The decoder built with AddressSanitizer runs without an address-space limit (the
// sanitizer reserves terabytes for itself), so a decoder taking all memory ends only
// at the time bound.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

} // namespace

// The decoder process: the pictures it gives back, what it does with a decoder
// that misbehaves, and the checks on its answer.
class tst_DecoderProcess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void samePixels_data();
    void samePixels();
    void misbehavingDecoder_data();
    void misbehavingDecoder();
    void missingDecoder();
    void untrustedDecoder_data();
    void untrustedDecoder();
    void hostilePictures_data();
    void hostilePictures();
    void reply_data();
    void reply();

private:
    QString put(const QString &name, const QByteArray &bytes);
    QTemporaryDir m_dir;
    int m_defaultBound = 0;
};

void tst_DecoderProcess::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(!DecoderProcess::program().isEmpty(), "no decoder program found");
    m_defaultBound = DecoderProcess::timeLimit();
    QVERIFY(m_defaultBound > 4 * EndlessBound);
}

void tst_DecoderProcess::cleanup()
{
    DecoderProcess::setMisbehaviour(QString());
    DecoderProcess::setTimeLimit(m_defaultBound);
    DecoderProcess::setProgram(QString());
}

QString tst_DecoderProcess::put(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void tst_DecoderProcess::samePixels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("qtAgrees"); // Qt's reader gives the very same pixels

    const int rgb = QImage::Format_RGB32;
    const int alpha = QImage::Format_ARGB32_Premultiplied;
    const int grey = QImage::Format_Grayscale8;
    QTest::newRow("jpeg") << "photo.jpg" << encoded(sample(QImage::Format_RGB32), "jpeg") << rgb << true;
    QTest::newRow("grey jpeg") << "grey.jpeg" << encoded(sample(QImage::Format_Grayscale8), "jpeg") << grey
                               << true;
    // ImageMagick: convert -size 40x30 gradient:red-blue -colorspace CMYK cmyk.jpg
    QTest::newRow("cmyk jpeg") << "cmyk.jpg" << fixture("cmyk.jpg") << rgb << true;
    QTest::newRow("png") << "plain.png" << encoded(sample(QImage::Format_RGB32), "png") << rgb << true;
    QTest::newRow("png with alpha") << "alpha.png" << encoded(sample(QImage::Format_ARGB32), "png")
                                    << alpha << true;
    QTest::newRow("grey png") << "grey.png" << encoded(sample(QImage::Format_Grayscale8), "png") << grey
                              << true;
    QTest::newRow("16-bit png") << "deep.png" << encoded(sample(QImage::Format_RGBA64), "png") << alpha
                                << false; // Qt rounds 16 to 8 bits, libpng cuts
    QTest::newRow("palette png") << "palette.png"
                                 << encoded(sample(QImage::Format_RGB32).convertToFormat(
                                                    QImage::Format_Indexed8),
                                            "png")
                                 << rgb << true;
    QTest::newRow("gif") << "halves.gif" << fixture("halves.gif") << rgb << true;
    // ImageMagick: convert -size 40x30 xc:none -fill blue -draw "rectangle 5,5 20,20"
    //   -fill red -draw "circle 30,15 30,25" transparent.gif
    QTest::newRow("gif with a transparent colour") << "transparent.gif" << fixture("transparent.gif")
                                                   << alpha << true;
    // convert -size 48x36 gradient:red-blue -interlace GIF interlaced.gif
    QTest::newRow("interlaced gif") << "interlaced.gif" << fixture("interlaced.gif") << rgb << true;
    // convert -size 40x30 xc:green -page 60x50+10+10 offset.gif: Qt's reader draws it
    QTest::newRow("gif smaller than its screen") << "offset.gif" << fixture("offset.gif") << rgb << true;
    QTest::newRow("bmp") << "plain.bmp" << encoded(sample(QImage::Format_RGB32), "bmp") << rgb << true;
    QTest::newRow("ico") << "icon.ico" << encoded(sample(QImage::Format_ARGB32, QSize(32, 32)), "ico")
                         << alpha << true;
    QTest::newRow("tiff") << "scan.tiff" << encoded(sample(QImage::Format_RGB32), "tiff") << rgb << true;
    QTest::newRow("wmf") << "shapes.wmf" << fixture("shapes.wmf") << alpha << false;
    QTest::newRow("emf") << "shapes.emf" << fixture("shapes.emf") << alpha << false;
}

// Through the decoder process a picture comes back as the same decoders give it
// in this process, in the format the view paints, its pixels in the segment the
// decoder wrote them to; raster pictures as Qt's own readers give them.
void tst_DecoderProcess::samePixels()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    QFETCH(bool, qtAgrees);
    const QString path = put(name, bytes);

    const LoadedPicture loaded = PictureLoader::load(path);
    QCOMPARE(loaded.error, QString());
    QCOMPARE(int(loaded.image.format()), format);
    QVERIFY(inDecoderSegment(loaded.image));
    const QImage here = inProcess(path);
    QCOMPARE(here.format(), loaded.image.format());
    QVERIFY(here == loaded.image);
    if (qtAgrees) {
        const QImage qt = byQt(path);
        QCOMPARE(loaded.image.size(), qt.size());
        QVERIFY(loaded.image.convertToFormat(QImage::Format_ARGB32_Premultiplied) == qt);
    }
}

void tst_DecoderProcess::misbehavingDecoder_data()
{
    QTest::addColumn<QString>("misbehaviour");
    QTest::addColumn<bool>("endless"); // only the time bound ends it
    QTest::newRow("crashes") << "crash" << false;
    QTest::newRow("hangs") << "hang" << true;
    QTest::newRow("takes all memory") << "hog" << Sanitized;
    QTest::newRow("opens a file") << "open" << false;
}

// Whatever the decoder does once it has the picture, the load ends in one error
// naming the file, and the next load works. A decoder that dies is noticed when it
// dies, and one that never ends is stopped at the time bound: either way long
// before the default bound (here given a short bound of its own).
void tst_DecoderProcess::misbehavingDecoder()
{
    QFETCH(QString, misbehaviour);
    QFETCH(bool, endless);
    const QString path = put(QStringLiteral("victim.png"), encoded(sample(QImage::Format_RGB32), "png"));
    if (endless)
        DecoderProcess::setTimeLimit(EndlessBound);
    DecoderProcess::setMisbehaviour(misbehaviour);
    QElapsedTimer clock;
    clock.start();
    const LoadedPicture failed = PictureLoader::load(path);
    QCOMPARE(failed.error, notLoaded(QStringLiteral("victim.png")));
    QVERIFY(failed.image.isNull());
    QVERIFY2(clock.elapsed() < m_defaultBound / 2, qPrintable(QString::number(clock.elapsed())));
    DecoderProcess::setTimeLimit(m_defaultBound);

    DecoderProcess::setMisbehaviour(QString());
    const LoadedPicture next = PictureLoader::load(path);
    QCOMPARE(next.error, QString());
    QCOMPARE(next.image.size(), QSize(97, 61));
}

void tst_DecoderProcess::missingDecoder()
{
    const QString path = put(QStringLiteral("lonely.png"), encoded(sample(QImage::Format_RGB32), "png"));
    DecoderProcess::setProgram(m_dir.filePath(QStringLiteral("no-such-decoder")));
    QCOMPARE(PictureLoader::load(path).error, notLoaded(QStringLiteral("lonely.png")));
}

void tst_DecoderProcess::untrustedDecoder_data()
{
    QTest::addColumn<QString>("change"); // what is done to a copy of the decoder
    QTest::addColumn<bool>("runs");
    QTest::newRow("as built") << "" << true;
    QTest::newRow("reached through a link") << "link" << true;
    QTest::newRow("file writable by its group") << "group-writable file" << false;
    QTest::newRow("file writable by anyone") << "world-writable file" << false;
    QTest::newRow("folder writable by anyone") << "world-writable folder" << false;
    QTest::newRow("owned by another user") << "other owner" << false;
}

// Only a decoder that nobody but its owner (root or the user) can have put in place
// runs; any other ends in the usual error, found beside the program or in the
// install's libexec folder alike.
void tst_DecoderProcess::untrustedDecoder()
{
    QFETCH(QString, change);
    QFETCH(bool, runs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/zonefold-decoder");
    QString decoder = bin + QStringLiteral("/zonefold-decoder");
    if (change == QLatin1String("link")) {
        QVERIFY(QFile::copy(built, dir.filePath(QStringLiteral("real-decoder"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("real-decoder")), decoder));
    } else {
        QVERIFY(QFile::copy(built, decoder));
    }
    const QByteArray name = QFile::encodeName(decoder);
    if (change == QLatin1String("group-writable file"))
        QCOMPARE(chmod(name.constData(), 0775), 0);
    else if (change == QLatin1String("world-writable file"))
        QCOMPARE(chmod(name.constData(), 0757), 0);
    else if (change == QLatin1String("world-writable folder"))
        QCOMPARE(chmod(QFile::encodeName(bin).constData(), 01777), 0);
    if (change == QLatin1String("other owner")) {
        const passwd *nobody = getpwnam("nobody");
        if (geteuid() != 0 || !nobody)
            QSKIP("giving the file to another user needs root");
        QCOMPARE(chown(name.constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }

    QCOMPARE(InstallLayout::decoderProgram(bin + QLatin1Char('/')).isEmpty(), !runs);
    const QString path = put(QStringLiteral("guarded.png"), encoded(sample(QImage::Format_RGB32), "png"));
    DecoderProcess::setProgram(decoder);
    const LoadedPicture loaded = PictureLoader::load(path);
    QCOMPARE(loaded.error, runs ? QString() : notLoaded(QStringLiteral("guarded.png")));
    QCOMPARE(loaded.image.size(), runs ? QSize(97, 61) : QSize(0, 0));
}

void tst_DecoderProcess::hostilePictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error"); // empty: it opens
    QTest::addColumn<bool>("endless"); // hangs the decoder: only the time bound ends it
    const QString damaged = QStringLiteral("画像 %1 は途中で切れているか壊れています");
    // The README beside the files tells what each did to decoders in the program.
    QTest::newRow("text as glyph indices") << "glyph_index.emf" << QString() << false;
    QTest::newRow("a pattern brush claiming 12 GiB")
            << "pattern_brush_claim.wmf" << QString() << false;
    QTest::newRow("EMF+ objects without data")
            << "emfplus_empty_objects.emf" << notLoaded(QStringLiteral("emfplus_empty_objects.emf"))
            << false;
    QTest::newRow("bitmap header of 32 bytes")
            << "dib_header_32.wmf" << notLoaded(QStringLiteral("dib_header_32.wmf")) << true;
    QTest::newRow("outlines millions of pixels long")
            << "far_point_polygons.emf" << notLoaded(QStringLiteral("far_point_polygons.emf"))
            << true;
    QTest::newRow("a largest record of 3.25 GiB")
            << "max_record.wmf" << damaged.arg(QStringLiteral("max_record.wmf")) << false;
    QTest::newRow("a description past the end")
            << "description_past_end.emf" << damaged.arg(QStringLiteral("description_past_end.emf"))
            << false;
    QTest::newRow("a text chunk of 1.6 GB")
            << "text_chunk_claim.png" << damaged.arg(QStringLiteral("text_chunk_claim.png"))
            << false;
}

// Pictures that crash, hang, freeze or bloat a decoding library end in one error
// (or, the glyph-index EMF, a picture with its text), and the program goes on: the
// next picture opens, twice over for the one that tore fontconfig down.
void tst_DecoderProcess::hostilePictures()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    QFETCH(bool, endless);
#if defined(__SANITIZE_ADDRESS__)
    // The decoder built with AddressSanitizer stops on the library's own over-read
    // and refuses the 12 GiB reservation outright: a failed load, as it should be.
    if (name == QLatin1String("description_past_end.emf")
            || name == QLatin1String("pattern_brush_claim.wmf"))
        error = notLoaded(name);
#endif
    const QString path = put(name, fixture(qPrintable(QStringLiteral("hostile/") + name)));
    if (endless)
        DecoderProcess::setTimeLimit(EndlessBound);
    for (int time = 0; time < 2; ++time) {
        const LoadedPicture loaded = PictureLoader::load(path);
        QCOMPARE(loaded.error, error);
        if (error.isEmpty() && name == QLatin1String("pattern_brush_claim.wmf")) {
            QVERIFY(!loaded.image.isNull());
        } else if (error.isEmpty()) {
            QCOMPARE(loaded.image.size(), QSize(400, 300));
            // The word is drawn in black on the transparent field.
            int dark = 0;
            for (int y = 0; y < 300; ++y) {
                for (int x = 0; x < 400; ++x)
                    dark += qAlpha(loaded.image.pixel(x, y)) > 128 && qGray(loaded.image.pixel(x, y)) < 64;
            }
            QVERIFY2(dark > 100, qPrintable(QString::number(dark)));
        }
    }
    DecoderProcess::setTimeLimit(m_defaultBound);
    const QString next = put(QStringLiteral("next.png"), encoded(sample(QImage::Format_RGB32), "png"));
    QCOMPARE(PictureLoader::load(next).error, QString());
}

void tst_DecoderProcess::reply_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<qint64>("segment");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("error");

    const QSize size(97, 61);
    const QByteArray good = DecoderReply::picture(size, 388, QImage::Format_RGB32);
    const qint64 segment = 388 * 61;
    QTest::newRow("picture") << good << segment << true << QString();
    QTest::newRow("grey picture") << DecoderReply::picture(size, 100, QImage::Format_Grayscale8)
                                  << qint64(100 * 61) << true << QString();
    QTest::newRow("refusal") << DecoderReply::refusal(QStringLiteral("画像 x.png は途中で切れているか壊れています"))
                             << qint64(0) << true
                             << QStringLiteral("画像 x.png は途中で切れているか壊れています");

    QTest::newRow("segment one byte short") << good << segment - 1 << false << QString();
    QTest::newRow("segment one byte long") << good << segment + 1 << false << QString();
    QTest::newRow("empty") << QByteArray() << segment << false << QString();
    QTest::newRow("cut short") << good.left(31) << segment << false << QString();
    QTest::newRow("a byte more") << good + 'x' << segment << false << QString();
    QByteArray magic = good;
    magic[0] = 'X';
    QTest::newRow("wrong magic") << magic << segment << false << QString();
    const auto with = [&good](int offset, qint32 value) {
        QByteArray changed = good;
        qToLittleEndian<qint32>(value, changed.data() + offset);
        return changed;
    };
    QTest::newRow("other version") << with(4, 2) << segment << false << QString();
    QTest::newRow("unknown status") << with(8, 7) << segment << false << QString();
    QTest::newRow("zero width") << with(12, 0) << qint64(0) << false << QString();
    QTest::newRow("negative height") << with(16, -61) << -segment << false << QString();
    QTest::newRow("rows shorter than the width") << with(20, 384) << qint64(384 * 61) << false
                                                 << QString();
    QTest::newRow("rows not word-aligned") << with(20, 390) << qint64(390 * 61) << false << QString();
    QTest::newRow("rows far too long") << with(20, 388 + 4096) << qint64((388 + 4096) * 61) << false
                                       << QString();
    QTest::newRow("one-bit format") << with(24, QImage::Format_Mono) << segment << false << QString();
    QTest::newRow("no such format") << with(24, 9999) << segment << false << QString();
    QTest::newRow("text after a picture") << with(28, 4) + "abcd" << segment << false << QString();
    QTest::newRow("too large") << DecoderReply::picture(QSize(65536, 4), 65536 * 4, QImage::Format_RGB32)
                               << qint64(65536) * 16 << false << QString();
    QByteArray notUtf8 = DecoderReply::refusal(QStringLiteral("abcd"));
    notUtf8[DecoderReply::HeaderBytes + 1] = char(0xC3);
    QTest::newRow("refusal not UTF-8") << notUtf8 << qint64(0) << false << QString();
    QByteArray silent = DecoderReply::refusal(QStringLiteral("a")).left(DecoderReply::HeaderBytes);
    qToLittleEndian<quint32>(0, silent.data() + 28);
    QTest::newRow("refusal without text") << silent << qint64(0) << false << QString();
    QByteArray huge = DecoderReply::refusal(QStringLiteral("a"));
    qToLittleEndian<quint32>(DecoderReply::MaxTextBytes + 1, huge.data() + 28);
    huge += QByteArray(DecoderReply::MaxTextBytes, 'a');
    QTest::newRow("refusal text too long") << huge << qint64(0) << false << QString();
}

void tst_DecoderProcess::reply()
{
    QFETCH(QByteArray, message);
    QFETCH(qint64, segment);
    QFETCH(bool, taken);
    QFETCH(QString, error);
    const std::optional<DecoderReply::Reply> reply = DecoderReply::parse(message, segment);
    QCOMPARE(reply.has_value(), taken);
    if (taken)
        QCOMPARE(reply->error, error);
}

QTEST_MAIN(tst_DecoderProcess)
#include "tst_decoderprocess.moc"
