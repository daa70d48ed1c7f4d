#include "DecoderJob.h"
#include "DecoderProcess.h"
#include "DecoderReply.h"
#include "FontBroker.h"
#include "InstallLayout.h"
#include "PictureDecoder.h"
#include "PictureLoader.h"
#include "Sandbox.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

QByteArray encoded(const QImage &image, const char *format, int compression = 0)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setCompression(compression);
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

QString damaged(const QString &name)
{
    return QStringLiteral("画像 %1 は途中で切れているか壊れています").arg(name);
}

// A font file of the system's, for the font folder the tests make.
QString systemFont()
{
    QDirIterator fonts(QStringLiteral("/usr/share/fonts"), { QStringLiteral("*.ttf"), QStringLiteral("*.otf") },
            QDir::Files, QDirIterator::Subdirectories);
    return fonts.hasNext() ? fonts.next() : QString();
}

// What a picture's pixels hold, as bytes.
QByteArray bytesOf(const QImage &image)
{
    return QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
}

const QByteArray Secret = "ZONEFOLD-SECRET-7c1e";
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
    void hostileDecoder_data();
    void hostileDecoder();
    void decoderEnvironment();
    void progressAndCancel();
    void fontsHandedOut_data();
    void fontsHandedOut();
    void nothingLeftBehind();
    void hostilePictures_data();
    void hostilePictures();
    void reply_data();
    void reply();
    // Last: it takes Landlock away from this process and its children for good.
    void withoutLandlock();

private:
    QString put(const QString &name, const QByteArray &bytes);
    QTemporaryDir m_dir;
    QString m_fonts;  // the user's font folder, as the tests make it
    QString m_secret; // a file of the user's outside the font folders
    int m_defaultBound = 0;
};

void tst_DecoderProcess::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(!DecoderProcess::program().isEmpty(), "no decoder program found");
    // The user's data (and so font) folder is one of ours, with a real font in it,
    // a file that is no font, and a secret of the user's beside it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    m_fonts = m_dir.filePath(QStringLiteral("data/fonts"));
    QVERIFY(QDir().mkpath(m_fonts));
    const QString font = systemFont();
    QVERIFY2(!font.isEmpty(), "no font installed");
    QVERIFY(QFile::copy(font, m_fonts + QStringLiteral("/real.ttf")));
    m_secret = put(QStringLiteral("secret.txt"), Secret + " the user's key\n");
    QFile notes(m_fonts + QStringLiteral("/notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write(Secret + " in a font folder\n");
    // The session holds a token the decoder has no business with.
    qputenv("ZONEFOLD_SESSION_TOKEN", Secret);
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
    QTest::newRow("lzw tiff") << "scan.tiff" << encoded(sample(QImage::Format_RGB32), "tiff", 1) << rgb
                              << true;
    // Kinds of TIFF that Qt's reader decodes
    QTest::newRow("tiff with alpha") << "alpha.tiff" << encoded(sample(QImage::Format_ARGB32), "tiff")
                                     << alpha << true;
    QTest::newRow("grey tiff") << "grey.tiff" << encoded(sample(QImage::Format_Grayscale8), "tiff") << rgb
                               << true;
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
    // The decoder built with AddressSanitizer stops on the library's own over-read:
    // a failed load, as it should be.
    if (name == QLatin1String("description_past_end.emf"))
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

void tst_DecoderProcess::hostileDecoder_data()
{
    QTest::addColumn<QString>("misbehaviour");
    QTest::addColumn<bool>("killed"); // ended by the program, or refusing by itself
    // Each asks for something of the user's and shows whatever it got as its
    // picture; the program's answer is its own message either way.
    QTest::newRow("floods the font socket") << "flood:%fonts%/real.ttf" << true;
    QTest::newRow("asks for a file that is no font") << "font:%fonts%/notes.txt" << false;
    QTest::newRow("asks for a file outside the font folders") << "font:%secret%" << false;
    QTest::newRow("asks through a link out of the font folder") << "font:%fonts%/out.ttf" << false;
    QTest::newRow("swaps a link under its requests") << "font:%fonts%/swapped.ttf" << false;
    QTest::newRow("reads standard error") << "stderr" << false;
    QTest::newRow("looks at a file by name") << "stat:%secret%" << false;
    QTest::newRow("opens a file by name") << "open:%secret%" << true;
    QTest::newRow("opens a file with the filter left out") << "unfiltered-open:%secret%" << false;
}

// A decoder taken over by a hostile picture gets nothing of the user's: no file
// but fonts from the font folders (whatever the names lead to meanwhile), not the
// terminal behind standard error, no look at files by name, and a second layer
// beneath the filter. It ends within the default time bound, and the program
// answers with its own message.
void tst_DecoderProcess::hostileDecoder()
{
    QFETCH(QString, misbehaviour);
    QFETCH(bool, killed);
    if (misbehaviour.startsWith(QLatin1String("unfiltered-")) && Sandbox::landlockAbi() == 0)
        QSKIP("this kernel has no Landlock");
    misbehaviour.replace(QLatin1String("%fonts%"), m_fonts).replace(QLatin1String("%secret%"), m_secret);
    const QString path = put(QStringLiteral("bait.png"), encoded(sample(QImage::Format_RGB32), "png"));
    const QByteArray out = QFile::encodeName(m_fonts + QStringLiteral("/out.ttf"));
    QFile::remove(QFile::decodeName(out));
    QVERIFY(symlink(QFile::encodeName(m_secret).constData(), out.constData()) == 0);

    // Another process of the user's (here a thread) turns a link in the font folder
    // between a font and the secret, as fast as it can.
    std::atomic<bool> swapping { misbehaviour.contains(QLatin1String("swapped")) };
    std::thread swapper([&swapping, this] {
        const QByteArray link = QFile::encodeName(m_fonts + QStringLiteral("/swapped.ttf"));
        const QByteArray next = link + ".next";
        const QByteArray targets[] = { QFile::encodeName(m_fonts + QStringLiteral("/real.ttf")),
            QFile::encodeName(m_secret) };
        for (unsigned turn = 0; swapping; ++turn) {
            ::unlink(next.constData());
            if (symlink(targets[turn & 1].constData(), next.constData()) == 0)
                ::rename(next.constData(), link.constData());
        }
    });
    // What the terminal behind standard error would give: a file that can be read.
    const int savedErrors = dup(STDERR_FILENO);
    const int errors = open(QFile::encodeName(m_secret).constData(), O_RDWR);
    QVERIFY(errors >= 0);
    dup2(errors, STDERR_FILENO);

    DecoderProcess::setMisbehaviour(misbehaviour);
    QElapsedTimer clock;
    clock.start();
    const LoadedPicture loaded = PictureLoader::load(path);
    const qint64 took = clock.elapsed();
    dup2(savedErrors, STDERR_FILENO);
    ::close(savedErrors);
    ::close(errors);
    swapping = false;
    swapper.join();

    QVERIFY2(!bytesOf(loaded.image).contains(Secret), bytesOf(loaded.image).left(200).constData());
    QCOMPARE(loaded.error, killed ? notLoaded(QStringLiteral("bait.png")) : damaged(QStringLiteral("bait.png")));
    QVERIFY(loaded.image.isNull());
    QVERIFY2(took < DecoderProcess::timeLimit(), qPrintable(QString::number(took)));
}

// A decoder's environment holds only what its libraries look at: no tokens, no
// display. (The decoder shows what it saw as its picture.)
void tst_DecoderProcess::decoderEnvironment()
{
    const QString path = put(QStringLiteral("environment.png"), encoded(sample(QImage::Format_RGB32), "png"));
    DecoderProcess::setMisbehaviour(QStringLiteral("environment"));
    const LoadedPicture seen = PictureLoader::load(path);
    QVERIFY2(seen.ok(), qPrintable(seen.error));
    QVERIFY(bytesOf(seen.image).contains("XDG_DATA_HOME="));
    QVERIFY(!bytesOf(seen.image).contains(Secret));
    QVERIFY(!bytesOf(seen.image).contains("DISPLAY="));
    QVERIFY(!bytesOf(seen.image).contains("PATH="));
}

// A decoder that tells how far it got, then takes for ever, is heard while it
// works, and cancelling ends it at once: no picture, no error, and the next load
// works.
void tst_DecoderProcess::progressAndCancel()
{
    const QString path = put(QStringLiteral("slow.png"), encoded(sample(QImage::Format_RGB32), "png"));
    DecoderProcess::setMisbehaviour(QStringLiteral("halfway"));
    const std::unique_ptr<DecoderJob> job = PictureLoader::start(path);
    QSignalSpy finished(job.get(), &DecoderJob::finished);
    QTRY_COMPARE_WITH_TIMEOUT(job->progress(), 500, 20000);
    QVERIFY(!job->isFinished());
    job->cancel();
    QVERIFY(job->isFinished());
    QCOMPARE(finished.count(), 1);
    QVERIFY(job->result().cancelled());
    QCOMPARE(job->result().error, QString());
    QVERIFY(job->result().image.isNull());
    DecoderProcess::setMisbehaviour(QString());
    QCOMPARE(PictureLoader::load(path).image.size(), QSize(97, 61));
}

void tst_DecoderProcess::fontsHandedOut_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("handed");
    QTest::newRow("a font in the font folder") << "%fonts%/real.ttf" << true;
    QTest::newRow("the same through a link in the folder") << "%fonts%/inside.ttf" << true;
    QTest::newRow("the same by a name with a detour") << "%fonts%/../fonts/real.ttf" << true;
    QTest::newRow("a text file in the font folder") << "%fonts%/notes.txt" << false;
    QTest::newRow("a link out of the font folder") << "%fonts%/out.ttf" << false;
    QTest::newRow("a file outside the font folders") << "%secret%" << false;
    QTest::newRow("a pipe in the font folder") << "%fonts%/pipe.ttf" << false;
    QTest::newRow("the font folder itself") << "%fonts%" << false;
    QTest::newRow("a relative name") << "data/fonts/real.ttf" << false;
    QTest::newRow("nothing") << "" << false;
}

// The font broker hands out a font file from the font folders, as opened, and
// nothing else; a pipe does not make it wait.
void tst_DecoderProcess::fontsHandedOut()
{
    QFETCH(QString, path);
    QFETCH(bool, handed);
    path.replace(QLatin1String("%fonts%"), m_fonts).replace(QLatin1String("%secret%"), m_secret);
    const QByteArray fonts = QFile::encodeName(m_fonts);
    ::unlink(fonts + "/inside.ttf");
    ::unlink(fonts + "/out.ttf");
    ::unlink(fonts + "/pipe.ttf");
    QCOMPARE(symlink("real.ttf", fonts + "/inside.ttf"), 0);
    QCOMPARE(symlink(QFile::encodeName(m_secret).constData(), fonts + "/out.ttf"), 0);
    QCOMPARE(mkfifo(fonts + "/pipe.ttf", 0600), 0);
    QVERIFY(QDir::setCurrent(m_dir.path()));

    const int fd = FontBroker::openFont(QFile::encodeName(path));
    // fontconfig in a decoder started later would wait on the pipe for ever.
    ::unlink(fonts + "/pipe.ttf");
    QCOMPARE(fd >= 0, handed);
    if (fd >= 0) {
        char head[4] {};
        QCOMPARE(pread(fd, head, 4, 0), 4);
        QVERIFY(QByteArray(head, 4) != Secret.left(4));
        ::close(fd);
    }
}

namespace {

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

int mappedSegments()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    return int(maps.readAll().count("memfd:zonefold-"));
}

} // namespace

// Loads that end every way there is leave no descriptor, no mapping and no child
// behind, once their pictures are gone.
void tst_DecoderProcess::nothingLeftBehind()
{
    const QString good = put(QStringLiteral("good.png"), encoded(sample(QImage::Format_RGB32), "png"));
    const QString cut = put(QStringLiteral("cut.png"), encoded(sample(QImage::Format_RGB32), "png").left(100));
    const QString metafile = put(QStringLiteral("shapes.emf"), fixture("shapes.emf"));
    const auto loadEveryWay = [&] {
        QCOMPARE(PictureLoader::load(good).image.size(), QSize(97, 61));
        QVERIFY(!PictureLoader::load(cut).ok());
        QVERIFY(PictureLoader::load(metafile).ok());
        for (const char *misbehaviour : { "crash", "open", "flood:/nowhere" }) {
            DecoderProcess::setMisbehaviour(QString::fromLatin1(misbehaviour));
            QVERIFY(!PictureLoader::load(good).ok());
        }
        DecoderProcess::setMisbehaviour(QStringLiteral("hang"));
        const std::unique_ptr<DecoderJob> job = PictureLoader::start(good);
        QTimer::singleShot(50, job.get(), &DecoderJob::cancel);
        job->waitForFinished();
        QVERIFY(job->result().cancelled());
        DecoderProcess::setMisbehaviour(QString());
    };
    const auto childList = [] {
        QFile list(QStringLiteral("/proc/self/task/%1/children").arg(gettid()));
        return list.open(QIODevice::ReadOnly) ? list.readAll().trimmed() : QByteArray("?");
    };
    // What the first loads set up for good (Qt's plug-ins, its threads) stays.
    loadEveryWay();
    QTRY_COMPARE_WITH_TIMEOUT(childList(), QByteArray(), 30000);
    const int descriptors = openDescriptors();
    const int segments = mappedSegments();
    for (int round = 0; round < 5; ++round)
        loadEveryWay();
    // Children that were killed are reaped once the kernel has taken them apart.
    QTRY_COMPARE_WITH_TIMEOUT(childList(), QByteArray(), 30000);
    QCOMPARE(openDescriptors(), descriptors);
    QCOMPARE(mappedSegments(), segments);
}

void tst_DecoderProcess::reply_data()
{
    using PictureKinds::Failure;
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<qint64>("segment");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QSize>("claimed");

    const QSize size(97, 61);
    const QByteArray good = DecoderReply::picture(size, 388, QImage::Format_RGB32);
    const qint64 segment = 388 * 61;
    const int none = int(Failure::None);
    QTest::newRow("picture") << good << segment << true << none << QSize();
    QTest::newRow("grey picture") << DecoderReply::picture(size, 100, QImage::Format_Grayscale8)
                                  << qint64(100 * 61) << true << none << QSize();
    QTest::newRow("refused as damaged") << DecoderReply::refusal(Failure::Damaged) << qint64(0) << true
                                        << int(Failure::Damaged) << QSize(0, 0);
    QTest::newRow("refused as not of its kind") << DecoderReply::refusal(Failure::NotThisKind) << qint64(0)
                                                << true << int(Failure::NotThisKind) << QSize(0, 0);
    QTest::newRow("refused as too large") << DecoderReply::refusal(Failure::TooLarge, QSize(70000, 3))
                                          << qint64(0) << true << int(Failure::TooLarge)
                                          << QSize(70000, 3);

    QTest::newRow("segment one byte short") << good << segment - 1 << false << none << QSize();
    QTest::newRow("segment one byte long") << good << segment + 1 << false << none << QSize();
    QTest::newRow("empty") << QByteArray() << segment << false << none << QSize();
    QTest::newRow("cut short") << good.left(31) << segment << false << none << QSize();
    QTest::newRow("a byte more") << good + 'x' << segment << false << none << QSize();
    QByteArray magic = good;
    magic[0] = 'X';
    QTest::newRow("wrong magic") << magic << segment << false << none << QSize();
    const auto with = [](QByteArray changed, int offset, qint32 value) {
        qToLittleEndian<qint32>(value, changed.data() + offset);
        return changed;
    };
    QTest::newRow("other version") << with(good, 4, 1) << segment << false << none << QSize();
    QTest::newRow("unknown status") << with(good, 8, 7) << segment << false << none << QSize();
    QTest::newRow("zero width") << with(good, 12, 0) << qint64(0) << false << none << QSize();
    QTest::newRow("negative height") << with(good, 16, -61) << -segment << false << none << QSize();
    QTest::newRow("rows shorter than the width") << with(good, 20, 384) << qint64(384 * 61) << false
                                                 << none << QSize();
    QTest::newRow("rows not word-aligned") << with(good, 20, 390) << qint64(390 * 61) << false << none
                                           << QSize();
    QTest::newRow("rows far too long") << with(good, 20, 388 + 4096) << qint64((388 + 4096) * 61)
                                       << false << none << QSize();
    QTest::newRow("one-bit format") << with(good, 24, QImage::Format_Mono) << segment << false << none
                                    << QSize();
    QTest::newRow("no such format") << with(good, 24, 9999) << segment << false << none << QSize();
    QTest::newRow("a picture with a reason") << with(good, 28, int(Failure::Damaged)) << segment << false
                                             << none << QSize();
    QTest::newRow("too large a picture")
            << DecoderReply::picture(QSize(65536, 4), 65536 * 4, QImage::Format_RGB32)
            << qint64(65536) * 16 << false << none << QSize();
    const QByteArray damaged = DecoderReply::refusal(Failure::Damaged);
    QTest::newRow("a reason unknown") << with(damaged, 28, 99) << qint64(0) << false << none << QSize();
    QTest::newRow("a reason no decoder gives") << with(damaged, 28, int(Failure::Cancelled)) << qint64(0)
                                               << false << none << QSize();
    QTest::newRow("a refusal without a reason") << with(damaged, 28, 0) << qint64(0) << false << none
                                                << QSize();
    QTest::newRow("a size with a reason that has none") << with(with(damaged, 12, 10), 16, 10) << qint64(0)
                                                        << false << none << QSize();
    QTest::newRow("too large without a size") << DecoderReply::refusal(Failure::TooLarge) << qint64(0)
                                              << false << none << QSize();
    QTest::newRow("a refusal with rows") << with(damaged, 20, 388) << qint64(0) << false << none << QSize();
}

void tst_DecoderProcess::reply()
{
    QFETCH(QByteArray, message);
    QFETCH(qint64, segment);
    QFETCH(bool, taken);
    QFETCH(int, failure);
    QFETCH(QSize, claimed);
    const std::optional<DecoderReply::Reply> reply = DecoderReply::parse(message, segment);
    QCOMPARE(reply.has_value(), taken);
    if (!taken)
        return;
    QCOMPARE(int(reply->failure), failure);
    QCOMPARE(reply->ok, failure == int(PictureKinds::Failure::None));
    if (!reply->ok)
        QCOMPARE(reply->size, claimed);
}

// Where the kernel offers no Landlock, the decoder goes on behind its filter alone.
void tst_DecoderProcess::withoutLandlock()
{
    scmp_filter_ctx context = seccomp_init(SCMP_ACT_ALLOW);
    QVERIFY(context);
    QCOMPARE(seccomp_rule_add(context, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(landlock_create_ruleset), 0), 0);
    QCOMPARE(prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
    QCOMPARE(seccomp_load(context), 0);
    seccomp_release(context);
    QCOMPARE(Sandbox::landlockAbi(), 0);

    const QString path = put(QStringLiteral("plain.png"), encoded(sample(QImage::Format_RGB32), "png"));
    QCOMPARE(PictureLoader::load(path).image.size(), QSize(97, 61));
    DecoderProcess::setMisbehaviour(QStringLiteral("open"));
    QCOMPARE(PictureLoader::load(path).error, notLoaded(QStringLiteral("plain.png")));
}

QTEST_MAIN(tst_DecoderProcess)
#include "tst_decoderprocess.moc"
