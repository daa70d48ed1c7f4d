/*
 * Tests how the program reads and writes its settings file, by starting it through the test
 * support's Program with given file bytes and comparing window state and the written bytes. Each
 * test builds a Program from command-line arguments and settings bytes, optionally calls start(),
 * works the menus and windows, closes the main window, and then reads the file back with
 * fileBytes. initTestCase records the main window's centred place and the tag window's designed
 * outer size from a start without a file, and later tests compare against them. ReadOnly and
 * FileSizeLimit are scoped guards that make the close's write fail and undo that when they are
 * destroyed.
 */
#include "MainForm.h"
#include "MenuItem.h"
#include "SpeedButton.h"
#include "TagForm.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// CRLF-terminated bytes that serve both as input and as the exact output
// writesTheValuesOfTheMoment expects, so every blank line and space around "=" counts.
const QByteArray ExampleFile = "[MainWindow]\r\n"
                               "\r\n"
                               "Left = 355\r\n"
                               "Top = 182\r\n"
                               "Shape = circle\r\n"
                               "Letter = Small\r\n"
                               "\r\n"
                               "[TagListWindow]\r\n"
                               "\r\n"
                               "TLWLeft = 464\r\n"
                               "TLWTop = 580\r\n"
                               "TLWWidth = 559\r\n"
                               "TLWHeight = 155\r\n"
                               "TLWOpen = true\r\n";

// A settings file with the given lines under each header.
QByteArray settingsFile(const QByteArray &mainLines, const QByteArray &tagLines = {})
{
    // The leading "\r\n" before the second header makes the blank line between sections, and tag
    // lines default to none. For example, settingsFile("Left = 1\r\n") gives
    // "[MainWindow]\r\n\r\nLeft = 1\r\n\r\n[TagListWindow]\r\n\r\n".
    return "[MainWindow]\r\n\r\n" + mainLines + "\r\n[TagListWindow]\r\n\r\n" + tagLines;
}

// On an open failure this returns a marker naming the path instead of an empty array, so a failed
// comparison can be told apart from an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<cannot read ") + path.toLocal8Bit() + '>';
    return file.readAll();
}

QStringList entriesOf(const QString &folder)
{
    // Hidden entries are listed as well, so a leftover hidden file in the folder would also break
    // a one-entry comparison.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QRect outerRect(QWidget *window)
{
    // Frame geometry, not the client rectangle: the TLW values in the file are compared with this
    // outer rectangle.
    return window->frameGeometry();
}

// Puts a folder or a file out of reach of writing for as long as it lives:
// read-only, and, where the test runs with rights that ignore that, immutable.
class ReadOnly
{
public:
    // The mode bits are dropped first. The probe then tells whether they had any effect, and only
    // if they did not is the immutable flag tried as well.
    explicit ReadOnly(const QString &path)
        : m_path(QFile::encodeName(path))
        , m_folder(QFileInfo(path).isDir())
    {
        ::chmod(m_path.constData(), m_folder ? 0555 : 0444);
        if (writable())
            setImmutable(true);
    }
    // The immutable flag is cleared before chmod, because an immutable inode refuses mode changes.
    // Modes are reset to 0755 or 0644, whatever they were before.
    ~ReadOnly()
    {
        if (m_immutable)
            setImmutable(false);
        ::chmod(m_path.constData(), m_folder ? 0755 : 0644);
    }
    // A folder that takes a new file, or a file that opens for writing.
    bool writable() const
    {
        // A file is probed by opening it for writing without creating or truncating it. The
        // descriptor is closed at once.
        if (!m_folder) {
            const int fd = ::open(m_path.constData(), O_WRONLY);
            return fd >= 0 && ::close(fd) == 0;
        }
        const QByteArray probe = m_path + "/probe";
        // O_CREAT | O_EXCL makes the open fail unless a new entry can really be made in the
        // folder.
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
        ::unlink(probe.constData());
        return true;
    }

private:
    void setImmutable(bool on)
    {
        // Opened read-only and non-blocking, so the same call works for a folder as for a file;
        // the flag ioctls need only a descriptor.
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        int flags = 0;
        // If getting or setting the flags fails, for example without the rights or on a file
        // system without the flag, m_immutable stays false and the destructor has nothing to undo.
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // Only the immutable bit changes, and the other inode flags are kept. Switching on ORs
            // it in and switching off masks it out.
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0)
                m_immutable = on;
        }
        ::close(fd);
    }

    QByteArray m_path;
    bool m_folder;
    // True only after a successful set, so the destructor clears only a flag that this object put
    // there.
    bool m_immutable = false;
};

// Lets no file in the process grow past a few bytes, as a full disk would.
class FileSizeLimit
{
public:
    // SIGXFSZ is ignored before the limit drops. A write past the limit then fails with an error
    // instead of killing the test process.
    FileSizeLimit()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        // The copy keeps the hard limit, so the destructor can raise the soft limit back to the
        // saved value.
        rlimit tiny = m_saved;
        // Sixteen bytes is far shorter than ExampleFile, so no complete settings file can be
        // written while the limit holds.
        tiny.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    }
    // Puts back the soft limit first and then the saved handler, the reverse of the constructor's
    // order.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }

private:
    rlimit m_saved{};
    // Holds whatever std::signal returned for SIGXFSZ, so the destructor reinstalls exactly that.
    void (*m_savedHandler)(int) = SIG_DFL;
};

} // namespace

// The settings file: written whole at every close of the main window, read once
// while the tag list window is made.
class tst_Settings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void writesTheValuesOfTheMoment();
    void everyCloseRewritesTheFile_data();
    void everyCloseRewritesTheFile();
    void readAndWrittenBackUnchanged_data();
    void readAndWrittenBackUnchanged();
    void withoutFileNothingIsApplied();

    void shape_data();
    void shape();
    void letterCase_data();
    void letterCase();
    void tagWindowOpen_data();
    void tagWindowOpen();
    void mainWindowPosition_data();
    void mainWindowPosition();
    void tagWindowSize_data();
    void tagWindowSize();

    void checkMarkDecidesTagWindowOpen_data();
    void checkMarkDecidesTagWindowOpen();
    void commandLinePictureBeforeStoredLetterCase();
    void unwritableFileIsPassedOverSilently_data();
    void unwritableFileIsPassedOverSilently();
    void readOnlyFolderWritesFileInPlace();

private:
    QPoint m_centred;     // the main window's place when nothing moves it
    QSize m_tagDesigned;  // the tag window's outer size when nothing sizes it
};

// Runs once before all tests. It starts without a settings file, so the values recorded here are
// the defaults that later tests fall back to.
void tst_Settings::initTestCase()
{
    Program program;
    program.start();
    m_centred = program.main()->pos();
    program.main()->mnTagWindow->trigger();
    m_tagDesigned = outerRect(fmTag).size();
    // A centred place away from the origin keeps the centred expectation distinct from a file
    // value of 0, 0.
    QVERIFY(m_centred != QPoint(0, 0));
}

// Runs after every test. A test fails if it left queued answers unused, and they are then dropped.
void tst_Settings::cleanup()
{
    QCOMPARE(pendingAnswers(), 0);
    dropPendingAnswers();
}

void tst_Settings::writesTheValuesOfTheMoment()
{
    Program program;
    program.start();
    TfmMain *main = program.main();
    main->move(355, 182);
    main->mnSCircle->trigger();
    main->mnTagWindow->trigger();
    QVERIFY(fmTag->isVisible());
    fmTag->move(464, 580);
    // The outer size is made 559 by 155 by subtracting the frame margin. With a frame adding 0 by
    // 30, for example, the client size set is 559 by 125.
    fmTag->resize(QSize(559, 155) - (outerRect(fmTag).size() - fmTag->size()));
    // Lets the resize and move reach the window before the frame geometry is read back.
    QApplication::processEvents();
    QCOMPARE(outerRect(fmTag), QRect(464, 580, 559, 155));

    main->close();

    QCOMPARE(fileBytes(program.settingsPath()), ExampleFile);
    // The folder must hold nothing but the settings file after the write, with no side files left
    // behind.
    QCOMPARE(entriesOf(program.folder()), QStringList{QStringLiteral("Zonefold.ini")});
    QVERIFY(program.errors().errors().isEmpty());
}

void tst_Settings::everyCloseRewritesTheFile_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("File > End (mnEnd)") << true;
    QTest::newRow("close box") << false;
}

void tst_Settings::everyCloseRewritesTheFile()
{
    QFETCH(bool, byMenu);
    // A longer file than the one to come: what is left of it must be nothing.
    Program program({}, ExampleFile + "; a comment the program never writes\r\n");
    program.start();
    TfmMain *main = program.main();
    main->mnSPoly->trigger();
    // The file says Small, and triggering toggles it, so Capital is expected in the output. The
    // tag values are written back untouched from the file.
    main->mnSmallLetter->trigger();
    main->move(-120, 40);

    // Covers both ways out: the menu command and the window system's close request.
    if (byMenu)
        main->mnEnd->trigger();
    else
        main->windowHandle()->close();

    QVERIFY(!main->isVisible());
    QCOMPARE(fileBytes(program.settingsPath()), settingsFile("Left = -120\r\n"
                                                             "Top = 40\r\n"
                                                             "Shape = poly\r\n"
                                                             "Letter = Capital\r\n",
                                                             "TLWLeft = 464\r\n"
                                                             "TLWTop = 580\r\n"
                                                             "TLWWidth = 559\r\n"
                                                             "TLWHeight = 155\r\n"
                                                             "TLWOpen = true\r\n"));
}

void tst_Settings::readAndWrittenBackUnchanged_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::newRow("example file") << ExampleFile;
    QTest::newRow("poly, capitals")
            << settingsFile("Left = 0\r\nTop = 0\r\nShape = poly\r\nLetter = Capital\r\n",
                            "TLWLeft = 700\r\nTLWTop = 500\r\nTLWWidth = 300\r\nTLWHeight = 90\r\n"
                            "TLWOpen = true\r\n");
    // Has no TLWOpen line, and the exact round trip shows that a closed tag window is written with
    // the line left out rather than as false.
    QTest::newRow("tag window hidden, rect")
            << settingsFile("Left = 10\r\nTop = 20\r\nShape = rect\r\nLetter = Small\r\n",
                            "TLWLeft = 30\r\nTLWTop = 40\r\nTLWWidth = 250\r\nTLWHeight = 60\r\n");
}

void tst_Settings::readAndWrittenBackUnchanged()
{
    QFETCH(QByteArray, settings);
    Program program({}, settings);
    program.start();
    program.main()->close();
    QCOMPARE(fileBytes(program.settingsPath()), settings);
}

// Without a file nothing is read, so every value written comes from defaults. TLWOpen is absent
// from the expected output.
void tst_Settings::withoutFileNothingIsApplied()
{
    Program program;
    TfmMain *main = program.main();
    // Without a file the main window waits for the event loop to be shown.
    QVERIFY(!main->isVisible());
    program.start();

    QVERIFY(!fmTag->isVisible());
    QVERIFY(!main->mnTagWindow->ticked());
    QVERIFY(!main->btnTag->isDown());
    QCOMPARE(main->currentShape, QStringLiteral("rect"));
    QVERIFY(main->mnSmallLetter->ticked());
    QCOMPARE(main->pos(), m_centred);

    main->close();
    // Never shown, the tag list is kept where it would open: centred, at its
    // designed size (no frame on this platform).
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The designed size is centred on the primary screen with integer division. A screen at x 0
    // and 1920 wide gives x = (1920 - 543) / 2 = 688.
    const QRect tag(screen.x() + (screen.width() - 543) / 2,
                    screen.y() + (screen.height() - 116) / 2, 543, 116);
    QCOMPARE(fileBytes(program.settingsPath()),
             settingsFile(QStringLiteral("Left = %1\r\nTop = %2\r\nShape = rect\r\nLetter = Small\r\n")
                                  .arg(m_centred.x())
                                  .arg(m_centred.y())
                                  .toLatin1(),
                          QStringLiteral("TLWLeft = %1\r\nTLWTop = %2\r\nTLWWidth = %3\r\n"
                                         "TLWHeight = %4\r\n")
                                  .arg(tag.x())
                                  .arg(tag.y())
                                  .arg(tag.width())
                                  .arg(tag.height())
                                  .toLatin1()));
}

// The rows show the value decided by its first letter, in either case, after blanks and tabs are
// skipped: c for circle, p for poly, and anything else, empty or missing for rect.
void tst_Settings::shape_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("shape");
    QTest::newRow("Shape = circle") << QByteArray("Shape = circle\r\n") << "circle";
    QTest::newRow("Shape = Circle") << QByteArray("Shape = Circle\r\n") << "circle";
    QTest::newRow("Shape = c") << QByteArray("Shape = c\r\n") << "circle";
    QTest::newRow("Shape = poly") << QByteArray("Shape = poly\r\n") << "poly";
    QTest::newRow("Shape = Polygon") << QByteArray("Shape = Polygon\r\n") << "poly";
    QTest::newRow("Shape = \\t p (tab before)") << QByteArray("Shape =\t p\r\n") << "poly";
    QTest::newRow("Shape = rect") << QByteArray("Shape = rect\r\n") << "rect";
    QTest::newRow("Shape = default") << QByteArray("Shape = default\r\n") << "rect";
    QTest::newRow("Shape = (empty)") << QByteArray("Shape = \r\n") << "rect";
    QTest::newRow("Shape missing") << QByteArray("Letter = Small\r\n") << "rect";
}

void tst_Settings::shape()
{
    QFETCH(QByteArray, lines);
    QFETCH(QString, shape);
    // start() is not called, because the stored values already apply once Program is constructed.
    Program program({}, settingsFile(lines));
    TfmMain *main = program.main();
    verifyShapeTool(main, shape);
}

// Only values starting with capital, in either case, turn off the small-letter mark. Upper, empty
// and missing all keep small letters.
void tst_Settings::letterCase_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<bool>("small");
    QTest::newRow("Letter = Capital") << QByteArray("Letter = Capital\r\n") << false;
    QTest::newRow("Letter = capital") << QByteArray("Letter = capital\r\n") << false;
    QTest::newRow("Letter = Small") << QByteArray("Letter = Small\r\n") << true;
    QTest::newRow("Letter = (empty)") << QByteArray("Letter =\r\n") << true;
    QTest::newRow("Letter = upper") << QByteArray("Letter = upper\r\n") << true;
    QTest::newRow("Letter missing") << QByteArray("Shape = rect\r\n") << true;
}

void tst_Settings::letterCase()
{
    QFETCH(QByteArray, lines);
    QFETCH(bool, small);
    Program program({}, settingsFile(lines));
    QCOMPARE(program.main()->mnSmallLetter->ticked(), small);
}

// Open only for values starting with t in either case. Yes, 1, empty and missing all leave the tag
// window closed.
void tst_Settings::tagWindowOpen_data()
{
    QTest::addColumn<QByteArray>("openLine");
    QTest::addColumn<bool>("open");
    QTest::newRow("TLWOpen = true") << QByteArray("TLWOpen = true\r\n") << true;
    QTest::newRow("TLWOpen = True") << QByteArray("TLWOpen = True\r\n") << true;
    QTest::newRow("TLWOpen = t") << QByteArray("TLWOpen = t\r\n") << true;
    QTest::newRow("TLWOpen = false") << QByteArray("TLWOpen = false\r\n") << false;
    QTest::newRow("TLWOpen = yes") << QByteArray("TLWOpen = yes\r\n") << false;
    QTest::newRow("TLWOpen = 1") << QByteArray("TLWOpen = 1\r\n") << false;
    QTest::newRow("TLWOpen = (empty)") << QByteArray("TLWOpen = \r\n") << false;
    QTest::newRow("TLWOpen missing") << QByteArray() << false;
}

void tst_Settings::tagWindowOpen()
{
    QFETCH(QByteArray, openLine);
    QFETCH(bool, open);
    // The adjacent literals join first, and openLine is then appended, so the TLWOpen row ends the
    // tag section.
    Program program({}, settingsFile("Left = 20\r\nTop = 30\r\n",
                                     "TLWLeft = 120\r\nTLWTop = 340\r\nTLWWidth = 600\r\n"
                                     "TLWHeight = 200\r\n"
                                             + openLine));
    TfmMain *main = program.main();
    // With a file the main window is shown (and placed) while the windows are made.
    QVERIFY(main->isVisible());
    QCOMPARE(main->pos(), QPoint(20, 30));
    program.start();

    QCOMPARE(fmTag->isVisible(), open);
    QCOMPARE(main->mnTagWindow->ticked(), open);
    QCOMPARE(main->btnTag->isDown(), open);
    if (open)
        QCOMPARE(outerRect(fmTag), QRect(120, 340, 600, 200));

    // Shown later by the command, it comes where the file put it.
    if (!open) {
        main->mnTagWindow->trigger();
        QCOMPARE(outerRect(fmTag), QRect(120, 340, 600, 200));
    }
}

// Keys and section names match in any case, and spaces or tabs may surround "=". The prefixes 0x
// and $ read hex, so 0x20 is 32 and $10 is 16. Bad, empty or misplaced values keep the centred
// place.
void tst_Settings::mainWindowPosition_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<QPoint>("position");
    QTest::newRow("left=10") << QByteArray("[MainWindow]\r\nleft=10\r\ntop=15\r\n") << false
                             << QPoint(10, 15);
    QTest::newRow("LEFT   =   10") << QByteArray("[MainWindow]\r\nLEFT   =   10\r\nTOP\t=\t15\r\n")
                                   << false << QPoint(10, 15);
    QTest::newRow("[mainwindow]") << QByteArray("[mainwindow]\r\nLeft = 10\r\nTop = 15\r\n") << false
                                  << QPoint(10, 15);
    QTest::newRow("Left = 0x20") << QByteArray("[MainWindow]\r\nLeft = 0x20\r\nTop = $10\r\n")
                                 << false << QPoint(32, 16);
    QTest::newRow("Left = abc") << QByteArray("[MainWindow]\r\nLeft = abc\r\nTop = abc\r\n") << true
                                << QPoint();
    // 4294967306 is 2^32 + 10. The centred expectation shows it is rejected, not wrapped to 10.
    QTest::newRow("Left = 4294967306") << QByteArray("[MainWindow]\r\nLeft = 4294967306\r\n")
                                       << true << QPoint();
    QTest::newRow("Left = (empty)") << QByteArray("[MainWindow]\r\nLeft =\r\nTop =\r\n") << true
                                    << QPoint();
    QTest::newRow("Left in another section") << QByteArray("[TagListWindow]\r\nLeft = 10\r\n")
                                             << true << QPoint();
}

void tst_Settings::mainWindowPosition()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, centred);
    QFETCH(QPoint, position);
    Program program({}, settings);
    program.start();
    QCOMPARE(program.main()->pos(), centred ? m_centred : position);
    QVERIFY(!fmTag->isVisible());
}

// Hex comes as 0x200, $200 or X200, all 512, and 0XC8 is 200. Each dimension falls back on its
// own, and 30 by 26 is taken without being raised to a minimum.
void tst_Settings::tagWindowSize_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("width");  // 0: as designed
    QTest::addColumn<int>("height"); // 0: as designed
    QTest::newRow("TLWWidth = 0x200") << QByteArray("TLWWidth = 0x200\r\n") << 512 << 0;
    QTest::newRow("TLWWidth = $200") << QByteArray("TLWWidth = $200\r\n") << 512 << 0;
    QTest::newRow("TLWWidth = X200") << QByteArray("TLWWidth = X200\r\n") << 512 << 0;
    QTest::newRow("tlwwidth=600, tlwheight=0XC8")
            << QByteArray("tlwwidth=600\r\ntlwheight=0XC8\r\n") << 600 << 200;
    QTest::newRow("TLWWidth = abc") << QByteArray("TLWWidth = abc\r\nTLWHeight = 90\r\n") << 0 << 90;
    QTest::newRow("TLWWidth = 30, TLWHeight = 26 (tiny)")
            << QByteArray("TLWWidth = 30\r\nTLWHeight = 26\r\n") << 30 << 26;
    QTest::newRow("no size") << QByteArray() << 0 << 0;
}

void tst_Settings::tagWindowSize()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, width);
    QFETCH(int, height);
    // TLWOpen is appended so the window is shown and its outer size can be measured. With no main
    // lines the main window stays at its defaults.
    Program program({}, settingsFile({}, lines + "TLWOpen = true\r\n"));
    program.start();
    QVERIFY(fmTag->isVisible());
    QCOMPARE(outerRect(fmTag).size(), QSize(width ? width : m_tagDesigned.width(),
                                            height ? height : m_tagDesigned.height()));
}

// TLWOpen follows the menu check mark, not whether the window is visible.
void tst_Settings::checkMarkDecidesTagWindowOpen_data()
{
    QTest::addColumn<bool>("openTagsMenu");
    QTest::addColumn<bool>("openWritten");
    QTest::newRow("closed by its close box") << false << true;
    QTest::newRow("closed by its close box, then Tags menu opened") << true << false;
}

void tst_Settings::checkMarkDecidesTagWindowOpen()
{
    QFETCH(bool, openTagsMenu);
    QFETCH(bool, openWritten);
    QByteArray written;
    {
        Program program({}, ExampleFile);
        program.start();
        TfmMain *main = program.main();
        QVERIFY(fmTag->isVisible());
        fmTag->windowHandle()->close();
        QVERIFY(!fmTag->isVisible());
        QVERIFY(!main->btnTag->isDown());
        QVERIFY(main->mnTagWindow->ticked()); // lags until the Tags menu is opened
        if (openTagsMenu) {
            // Showing and hiding the Tags menu is what brings the check mark into line with the
            // closed window.
            main->mnTag->popup(main->mapToGlobal(QPoint(0, 0)));
            main->mnTag->hide();
        }
        main->close();
        written = fileBytes(program.settingsPath());
    }
    QCOMPARE(written.endsWith("TLWOpen = true\r\n"), openWritten);
    // When not open, the TLWOpen line is missing altogether, not written as false.
    QCOMPARE(written.contains("TLWOpen"), openWritten);

    // The next start opens the window or leaves it closed accordingly.
    Program next({}, written);
    next.start();
    QCOMPARE(fmTag->isVisible(), openWritten);
    QCOMPARE(next.main()->mnTagWindow->ticked(), openWritten);
    QCOMPARE(next.main()->btnTag->isDown(), openWritten);
}

void tst_Settings::commandLinePictureBeforeStoredLetterCase()
{
    QTemporaryDir pictures;
    const QString photo = writePicture(pictures.path(), QStringLiteral("photo.png"), QSize(40, 30));
    // Queued before Program is made, because the dialog it answers comes up while the command-line
    // picture is taken in. The zero count checked right after confirms that.
    acceptModal(); // the map name as offered
    Program program({photo}, settingsFile("Letter = Capital\r\n"));
    TfmMain *main = program.main();
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY(!main->mnSmallLetter->ticked());

    answerLink(QStringLiteral("other.html"), QString());
    main->mnSDefault->trigger();
    QCOMPARE(pendingAnswers(), 0);
    // The area line's upper-case names reflect Letter = Capital being in force when the
    // command-line picture was handled.
    QCOMPARE(fmTag->TagList->toPlainText(),
             QStringLiteral("<img src=\"photo.png\" usemap=\"#photo\" width=40 height=30 border=0>\n"
                            "<map name=\"photo\">\n"
                            "  <AREA SHAPE=\"RECT\" COORDS=\"0,0 40,30\" HREF=\"other.html\">\n"
                            "</map>\n"));
    QVERIFY(program.errors().errors().isEmpty());
}

void tst_Settings::unwritableFileIsPassedOverSilently_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("read-only program folder and file") << "read-only";
    QTest::newRow("disk full (file size limit)") << "disk full";
}

void tst_Settings::unwritableFileIsPassedOverSilently()
{
    QFETCH(QString, how);
    Program program({}, ExampleFile);
    program.start();
    TfmMain *main = program.main();
    main->mnSPoly->trigger();
    main->move(12, 34);
    {
        // Destroyed in reverse order of declaration at the block's end, so the limit is lifted or
        // rights are restored before the file is read.
        std::unique_ptr<ReadOnly> folder;
        std::unique_ptr<ReadOnly> file;
        std::unique_ptr<FileSizeLimit> limit;
        if (how == QLatin1String("read-only")) {
            // The file is locked before the folder, and either one still writable makes the test
            // skip, since the failure could not be forced.
            file = std::make_unique<ReadOnly>(program.settingsPath());
            folder = std::make_unique<ReadOnly>(program.folder());
            if (folder->writable() || file->writable())
                QSKIP("cannot take write access away from the program folder here");
        } else {
            limit = std::make_unique<FileSizeLimit>();
        }
        main->close();
        // A failed write must raise no modal dialog at close.
        QVERIFY(!QApplication::activeModalWidget());
    }
    QVERIFY(!main->isVisible());
    QVERIFY(program.errors().errors().isEmpty());
    // The poly shape and the new place are not in the file: the failed write leaves the old bytes
    // whole and creates no other entry.
    QCOMPARE(fileBytes(program.settingsPath()), ExampleFile);
    QCOMPARE(entriesOf(program.folder()), QStringList{QStringLiteral("Zonefold.ini")});
}

// A program folder that takes no new file, with a settings file the user may
// write: the close writes the file in place.
void tst_Settings::readOnlyFolderWritesFileInPlace()
{
    Program program({}, ExampleFile);
    program.start();
    TfmMain *main = program.main();
    main->mnSPoly->trigger();
    main->move(12, 34);
    {
        // Only the folder is locked, so no new entry can be made beside the file, while the file
        // itself stays writable.
        ReadOnly folder(program.folder());
        if (folder.writable())
            QSKIP("cannot take write access away from the program folder here");
        main->close();
        QVERIFY(!QApplication::activeModalWidget());
    }
    QVERIFY(program.errors().errors().isEmpty());
    // The new values reach the file, so the write went into the existing file rather than needing
    // a new one in the folder.
    QCOMPARE(fileBytes(program.settingsPath()),
            settingsFile("Left = 12\r\nTop = 34\r\nShape = poly\r\nLetter = Small\r\n",
                    "TLWLeft = 464\r\nTLWTop = 580\r\nTLWWidth = 559\r\n"
                    "TLWHeight = 155\r\nTLWOpen = true\r\n"));
    QCOMPARE(entriesOf(program.folder()), QStringList { QStringLiteral("Zonefold.ini") });
}

// Makes the application object and runs the private slots in order, with initTestCase once first
// and cleanup after each test.
QTEST_MAIN(tst_Settings)
#include "tst_settings.moc"
