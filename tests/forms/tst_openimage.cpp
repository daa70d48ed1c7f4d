/*
 * Tests opening a picture from the open menu, the open button, a drop and the command line: the
 * decoded picture, caption, zoom and the three-line tag document built from the map name, plus the
 * refusals, cancels and slow loads that must leave the program as it was. Each test builds its own
 * Program. Answers to modal dialogs are queued with acceptModal, answerModal, answerMapName or
 * answerLink before the action that shows them, and pendingAnswers afterwards shows whether the
 * map name was asked for. A Snapshot taken before a refused or cancelled open is compared field by
 * field with one taken after. initTestCase writes the pictures once into a temporary folder that
 * all the tests share.
 */
#include "Application.h"
#include "DecoderProcess.h"
#include "LoadProgress.h"
#include "MainForm.h"
#include "MenuItem.h"
#include "OpenDialog.h"
#include "PictureView.h"
#include "ShapeBand.h"
#include "SpeedButton.h"
#include "TagForm.h"
#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

using namespace TestSupport;

namespace {

// How a sources row opens its picture, kept as an int in the test data; CommandLine has no case in
// the switch there because the program opens those files during start.
enum Source { OpenMenu, OpenButton, Drop, CommandLine };

// Everything an open may change, so a refused or cancelled open can be shown to
// change none of it.
struct Snapshot
{
    // Everything is read at construction; viewPixels covers only the top-left 60 by 40 of the
    // view, so a change outside that area would not show here.
    explicit Snapshot(TfmMain *main)
        : picture(main->picture),
          view(main->Graph->size()),
          viewPixels(main->Graph->grabView(QRect(0, 0, 60, 40))),
          zoom(main->zoom),
          caption(main->windowTitle()),
          title(Application::title()),
          imagePath(main->imagePath),
          document(fmTag->TagList->toPlainText()),
          pendingArea(main->pendingArea),
          lines(main->Graph->invertedLines()),
          windowSize(main->size())
    {
    }

    QImage picture;
    QSize view;
    QImage viewPixels;
    float zoom;
    QString caption;
    QString title;
    QString imagePath;
    QString document;
    // Non-empty while an area is being drawn, as a half-drawn polygon shows in
    // secondOpenStartsAfresh.
    QString pendingArea;
    // Non-empty once the pointer moves during a polygon, so an open that cleared the drawing would
    // change it.
    QVector<QLineF> lines;
    QSize windowSize;
};

// A failed check returns from this helper only; the calling test goes on, with the failure already
// recorded.
void compareUnchanged(const Snapshot &before, TfmMain *main)
{
    const Snapshot after(main);
    QVERIFY(after.picture == before.picture);
    QCOMPARE(after.view, before.view);
    QVERIFY(after.viewPixels == before.viewPixels);
    QCOMPARE(after.zoom, before.zoom);
    QCOMPARE(after.caption, before.caption);
    QCOMPARE(after.title, before.title);
    QCOMPARE(after.imagePath, before.imagePath);
    QCOMPARE(after.document, before.document);
    QCOMPARE(after.pendingArea, before.pendingArea);
    QCOMPARE(after.lines, before.lines);
    QCOMPARE(after.windowSize, before.windowSize);
}

void chooseInOpenDialog(const QString &path)
{
    // Returning true makes the dialog count as confirmed with path chosen; openDialogCancelled
    // returns false after choosing to act as a cancel.
    OpenDialog::setTestHook([path](OpenDialog &dialog) {
        dialog.choose(path);
        return true;
    });
}

// Drags `urls` over the main window and drops them, as the window system does.
// True when the window takes the drag and answers the drop at once, before any
// open (whose map-name dialog would hold the drag source) has begun; the open
// follows from the event loop, which runs before this returns.
bool dropOn(TfmMain *main, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at(40, 60);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Queue count and caption just before the drop, used to tell whether the drop was answered
    // before any open started.
    const int waiting = pendingAnswers();
    const QString caption = main->windowTitle();
    QApplication::sendEvent(main, &drop);
    // An open that ran inside sendEvent would have used a queued answer or changed the caption;
    // for example 2 answers waiting before and 1 after gives false.
    const bool answeredFirst = drop.isAccepted() && pendingAnswers() == waiting
            && main->windowTitle() == caption;
    QCoreApplication::sendPostedEvents();
    // The enter and the drop must both be accepted; a refused enter makes the result false even if
    // the drop event itself was accepted.
    return enter.isAccepted() && answeredFirst;
}

// The window system drops a move to where the pointer already is, and the pointer
// stays where the previous test left it: come from one pixel off.
void moveTo(QWidget *widget, const QPoint &at)
{
    QTest::mouseMove(widget, at - QPoint(1, 1));
    QTest::mouseMove(widget, at);
}

// The progress window of a slow load, when it is on the screen.
LoadProgress *progressWindow()
{
    // Only a visible LoadProgress counts; a hidden one among the top-level widgets is passed over.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *progress = qobject_cast<LoadProgress *>(window); progress && progress->isVisible())
            return progress;
    }
    return nullptr;
}

// Runs `step` from the event loop once the progress window shows (the test's
// deadline ends the wait otherwise).
void whenProgressShows(std::function<void(LoadProgress *)> step)
{
    // Parented to the application and given step by value, so the poll can outlive the function
    // that set it up.
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
        if (LoadProgress *window = progressWindow()) {
            // deleteLater takes effect only back in the event loop, so the timer still exists
            // while step runs; stopping it first keeps the event processing inside step from
            // running this slot again.
            poll->deleteLater();
            poll->stop();
            step(window);
        }
    });
    // Ends the poll after 60 seconds if the window never showed, so a failed test leaves no timer
    // running into later tests.
    QTimer::singleShot(60000, poll, &QObject::deleteLater);
    poll->start(10);
}

// A state worth keeping: `first` opened and zoomed in, a polygon half drawn.
void openAndDrawHalfAPolygon(TfmMain *main, const QString &first)
{
    // Answers the map name dialog of this open.
    acceptModal();
    main->OpenImage(first);
    // One zoom step, then the polygon tool; two clicks fix two corners, and the move afterwards
    // makes invertedLines non-empty.
    main->mnBig->trigger();
    main->mnSPoly->trigger();
    QTest::mouseClick(main->Graph, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(main->Graph, Qt::LeftButton, {}, QPoint(60, 5));
    moveTo(main->Graph, QPoint(60, 40));
}

QString documentOf(const QString &img, const QString &map, const QString &close)
{
    // Each line ends with a newline, as TagList's text does after an open; for example "<img>",
    // "<map>" and "</map>" give "<img>\n<map>\n</map>\n".
    return img + QLatin1Char('\n') + map + QLatin1Char('\n') + close + QLatin1Char('\n');
}

} // namespace

// Opening a picture from the open command, a drop and the command line, the map
// name it asks for, the new document, and refusals that must leave all as it was.
class tst_OpenImage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void sources_data();
    void sources();
    void commandLine_data();
    void commandLine();
    void openDialogCancelled();
    void dropWithoutLocalFile_data();
    void dropWithoutLocalFile();
    void proposedMapName_data();
    void proposedMapName();
    void newDocument_data();
    void newDocument();
    void secondOpenStartsAfresh_data();
    void secondOpenStartsAfresh();
    void refusedPictureChangesNothing_data();
    void refusedPictureChangesNothing();
    void waitCursor_data();
    void waitCursor();
    void slowLoadCancelled_data();
    void slowLoadCancelled();
    void slowLoadFromCommandLine();
    void quickLoadShowsNoProgress();
    void nameShownAsItIs();

private:
    // Full path of name inside the temporary folder, which lives as long as the test object and so
    // is shared by all test functions.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // QTemporaryDir removes the folder and its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};

void tst_OpenImage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString folder = m_dir.path();
    // The sizes differ so a test can tell which file opened from the picture size alone, for
    // example 80 by 60 only from second.png.
    writePicture(folder, QStringLiteral("first.png"), QSize(64, 48));
    writePicture(folder, QStringLiteral("second.png"), QSize(80, 60));
    writePicture(folder, QStringLiteral("third.png"), QSize(96, 72));
    writePicture(folder, QStringLiteral("photo.jpg"), QSize(64, 48));
    writePicture(folder, QStringLiteral("photo.jpeg"), QSize(64, 48));
    writePicture(folder, QStringLiteral("scan.tiff"), QSize(64, 48));
    // Has no base name, so the name offered for it is empty, as proposedMapName checks.
    writePicture(folder, QStringLiteral(".png"), QSize(64, 48));
    // The capitals in Map.png and PHOTO.JPG show how letter case in the file name reaches the
    // document.
    writePicture(folder, QStringLiteral("Map.png"), QSize(50, 40));
    writePicture(folder, QStringLiteral("PHOTO.JPG"), QSize(70, 30));
    // Copied from the fixtures folder rather than made by writePicture.
    QVERIFY(QFile::copy(QStringLiteral(ZONEFOLD_FIXTURES "/halves.gif"), path("a.gif")));

    // Pictures the loader must refuse.
    QFile unknown(path("picture.xyz"));
    QVERIFY(unknown.open(QIODevice::WriteOnly));
    unknown.write("not a picture");
    unknown.close();
    // The bytes of a PNG under a .jpg name; refusedPictureChangesNothing expects this open to
    // fail.
    QVERIFY(QFile::copy(path("first.png"), path("png-inside.jpg")));
    for (const char *name : {"cut.png", "cut.jpg"}) {
        const QString full = path(QString::fromLatin1(name));
        // Written whole at 120 by 90 and then cut to half its bytes, so the file starts as a
        // picture but ends early.
        writePicture(folder, QString::fromLatin1(name), QSize(120, 90));
        QFile cut(full);
        QVERIFY(cut.open(QIODevice::ReadWrite));
        QVERIFY(cut.resize(cut.size() / 2));
    }
}

void tst_OpenImage::cleanup()
{
    // Clears the open-dialog hook and any answers left unused, so a test that failed early hands
    // neither to the next one.
    OpenDialog::setTestHook({});
    dropPendingAnswers();
}

void tst_OpenImage::sources_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QSize>("size");

    const QStringList three{QStringLiteral("first.png"), QStringLiteral("second.png"),
                            QStringLiteral("third.png")};
    QTest::newRow("open menu") << int(OpenMenu) << QStringList{QStringLiteral("first.png")}
                               << QStringLiteral("first.png") << QSize(64, 48);
    QTest::newRow("open button") << int(OpenButton) << QStringList{QStringLiteral("first.png")}
                                 << QStringLiteral("first.png") << QSize(64, 48);
    QTest::newRow("drop of three files") << int(Drop) << three << QStringLiteral("first.png")
                                         << QSize(64, 48);
    // The web address is skipped and the first local file, second.png, is the one opened.
    QTest::newRow("drop of a web address and two files")
            << int(Drop)
            << QStringList{QStringLiteral("http://example.com/x.png"), QStringLiteral("second.png"),
                           QStringLiteral("third.png")}
            << QStringLiteral("second.png") << QSize(80, 60);
    // Only the first argument is opened; the answer queued for the second stays unused.
    QTest::newRow("command line of two arguments")
            << int(CommandLine) << QStringList{QStringLiteral("first.png"), QStringLiteral("second.png")}
            << QStringLiteral("first.png") << QSize(64, 48);
}

void tst_OpenImage::sources()
{
    QFETCH(int, source);
    QFETCH(QStringList, files);
    QFETCH(QString, opened);
    QFETCH(QSize, size);

    QStringList paths;
    QList<QUrl> urls;
    // Entries with a scheme stay as given; the rest become full paths and file URLs in the same
    // order, so paths.first() is the first local file.
    for (const QString &file : files) {
        const QUrl url(file);
        if (url.scheme().isEmpty()) {
            paths << path(file);
            urls << QUrl::fromLocalFile(paths.last());
        } else {
            urls << url;
        }
    }

    // Only a command-line row passes arguments; the other rows start with none.
    Program program(source == CommandLine ? paths : QStringList());
    TfmMain *main = program.main();
    // The map name as offered, for as many opens as there are files; one must happen.
    for (int i = 0; i < files.size(); ++i)
        acceptModal();
    // start performs the command-line open before it returns, so that row needs no action in the
    // switch below.
    program.start();

    switch (source) {
    case OpenMenu:
        chooseInOpenDialog(paths.first());
        main->mnOpen->trigger();
        break;
    case OpenButton:
        chooseInOpenDialog(paths.first());
        QTest::mouseClick(main->btnOpen, Qt::LeftButton);
        break;
    case Drop:
        QVERIFY(main->acceptDrops());
        QVERIFY(dropOn(main, urls));
        break;
    }

    // Exactly one answer is used whatever count was queued: for the three-file drop 3 - 1 = 2
    // remain, showing the later files were not opened.
    QCOMPARE(pendingAnswers(), int(files.size()) - 1);
    QVERIFY(program.errors().texts().isEmpty());
    QVERIFY(main->isVisible());
    QCOMPARE(main->picture.size(), size);
    QCOMPARE(main->picture.pixel(5, 3), patternColor(5, 3));
    QCOMPARE(main->Graph->size(), size);
    // A fresh open is not zoomed: the zoom is 0 and the view is the picture's own size.
    QCOMPARE(main->zoom, 0.0f);
    QCOMPARE(main->imagePath, path(opened));
    QCOMPARE(main->windowTitle(), opened + QStringLiteral(" - Zonefold"));
    QCOMPARE(Application::title(), opened + QStringLiteral(" - Zonefold"));
    // chopped(4) removes the last four characters, so first.png gives first; every row here has a
    // four-character extension.
    const QString name = opened.chopped(4);
    QCOMPARE(fmTag->TagList->toPlainText(),
             documentOf(QStringLiteral("<img src=\"%1\" usemap=\"#%2\" width=%3 height=%4 border=0>")
                                .arg(opened, name)
                                .arg(size.width())
                                .arg(size.height()),
                        QStringLiteral("<map name=\"%1\">").arg(name), QStringLiteral("</map>")));
}

void tst_OpenImage::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("error");

    QTest::newRow("no arguments") << QStringList() << false << QStringLiteral("Zonefold")
                                  << QSize(0, 0) << QString();
    // A bare name, found only because the current folder is set to the temporary folder before
    // start.
    QTest::newRow("relative first.png")
            << QStringList{QStringLiteral("first.png")} << true
            << QStringLiteral("first.png - Zonefold") << QSize(64, 48) << QString();
    // A missing file yields one error that mentions the name, and the program starts with no
    // picture.
    QTest::newRow("missing.png") << QStringList{QStringLiteral("missing.png")} << false
                                 << QStringLiteral("Zonefold") << QSize(0, 0)
                                 << QStringLiteral("missing.png");
}

void tst_OpenImage::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, relative);
    QFETCH(QString, caption);
    QFETCH(QSize, size);
    QFETCH(QString, error);

    const QString previous = QDir::currentPath();
    // Relative rows change the current folder; the other rows turn every name into a full path
    // instead.
    if (relative)
        QVERIFY(QDir::setCurrent(m_dir.path()));
    else
        std::transform(arguments.begin(), arguments.end(), arguments.begin(),
                       [this](const QString &name) { return path(name); });

    Program program(arguments);
    acceptModal();
    program.start();
    // Restored straight after start, since the command-line open has already happened by then.
    QDir::setCurrent(previous);
    TfmMain *main = program.main();

    QVERIFY(main->isVisible());
    QCOMPARE(main->windowTitle(), caption);
    QCOMPARE(Application::title(), caption);
    QCOMPARE(main->picture.size(), size);
    // The one queued answer is used only when a picture opened; an empty size means none did and
    // the answer is still there.
    QCOMPARE(pendingAnswers(), size.isEmpty() ? 1 : 0);
    if (size.isEmpty()) {
        QVERIFY(main->imagePath.isEmpty());
        QVERIFY(fmTag->TagList->toPlainText().isEmpty());
    } else {
        QCOMPARE(main->imagePath, path(arguments.first()));
        QVERIFY(fmTag->TagList->toPlainText().startsWith(QStringLiteral("<img src=\"first.png\"")));
    }
    if (error.isEmpty()) {
        QVERIFY(program.errors().errors().isEmpty());
    } else {
        QCOMPARE(program.errors().errors().size(), 1);
        // The error's title is the caption of the moment, the bare program title because no
        // picture was open yet.
        QCOMPARE(program.errors().errors().first().first, QStringLiteral("Zonefold"));
        QVERIFY(program.errors().errors().first().second.contains(error));

        // Still fully usable: a picture opens from the menu afterwards.
        acceptModal();
        chooseInOpenDialog(path(QStringLiteral("second.png")));
        main->mnOpen->trigger();
        QCOMPARE(main->picture.size(), QSize(80, 60));
        // Still one error: the later open from the menu added none.
        QCOMPARE(program.errors().errors().size(), 1);
    }
}

void tst_OpenImage::openDialogCancelled()
{
    Program program;
    program.start();
    TfmMain *main = program.main();
    acceptModal();
    main->OpenImage(path(QStringLiteral("first.png")));
    // The hand edit makes the document differ from anything an open writes, so a new document
    // would show in the snapshot.
    fmTag->TagList->appendPlainText(QStringLiteral("hand edit"));

    const Snapshot before(main);
    int asked = 0;
    // The hook chooses a file that does not exist and then returns false, so any use of that
    // choice would show as an error or a change.
    OpenDialog::setTestHook([&asked](OpenDialog &dialog) {
        ++asked;
        dialog.choose(QStringLiteral("/nowhere/else.png"));
        return false;
    });
    acceptModal();
    main->mnOpen->trigger();

    QCOMPARE(asked, 1);
    // The answer queued before the trigger is still waiting: no map name was asked for.
    QCOMPARE(pendingAnswers(), 1);
    QVERIFY(program.errors().texts().isEmpty());
    compareUnchanged(before, main);
}

void tst_OpenImage::dropWithoutLocalFile_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::newRow("a web address") << QList<QUrl>{QUrl(QStringLiteral("https://example.com/a.png"))};
    QTest::newRow("two web addresses")
            << QList<QUrl>{QUrl(QStringLiteral("https://example.com/a.png")),
                           QUrl(QStringLiteral("ftp://example.com/b.png"))};
}

void tst_OpenImage::dropWithoutLocalFile()
{
    QFETCH(QList<QUrl>, urls);

    Program program;
    program.start();
    TfmMain *main = program.main();
    acceptModal();
    main->OpenImage(path(QStringLiteral("first.png")));

    const Snapshot before(main);
    acceptModal();
    // The result is not checked: the test requires only that such a drop has no effect, whether or
    // not the window takes it.
    dropOn(main, urls);

    QCOMPARE(pendingAnswers(), 1);
    QVERIFY(program.errors().texts().isEmpty());
    compareUnchanged(before, main);
}

void tst_OpenImage::proposedMapName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("proposed");

    QTest::newRow("photo.jpg") << QStringLiteral("photo.jpg") << QStringLiteral("photo");
    // The offered name is always four characters shorter than the file name: photo.jpeg gives
    // photo. and scan.tiff gives scan., while a.gif gives a.
    QTest::newRow("photo.jpeg") << QStringLiteral("photo.jpeg") << QStringLiteral("photo.");
    QTest::newRow("scan.tiff") << QStringLiteral("scan.tiff") << QStringLiteral("scan.");
    QTest::newRow("a.gif") << QStringLiteral("a.gif") << QStringLiteral("a");
    // .png leaves nothing, so the offered text is empty, and a null QString compares equal to an
    // empty one.
    QTest::newRow(".png") << QStringLiteral(".png") << QString();
}

void tst_OpenImage::proposedMapName()
{
    QFETCH(QString, file);
    QFETCH(QString, proposed);

    Program program;
    program.start();
    // Starts as a marker so a run in which no dialog appears fails the comparison instead of
    // passing on an empty name.
    QString offered = QStringLiteral("(no dialog)");
    QString caption;
    answerModal([&](QDialog *dialog) {
        caption = dialog->windowTitle();
        offered = dialog->findChild<QLineEdit *>()->text();
        dialog->accept();
    });
    program.main()->OpenImage(path(file));

    QCOMPARE(offered, proposed);
    QCOMPARE(caption, QStringLiteral("Map Name"));
    QVERIFY(program.errors().texts().isEmpty());
    QVERIFY(fmTag->TagList->toPlainText().contains(
            QStringLiteral("<map name=\"%1\">\n").arg(proposed)));
}

void tst_OpenImage::newDocument_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("capital");
    QTest::addColumn<QString>("typed"); // null: the offered name as it is
    QTest::addColumn<QString>("document");

    QTest::newRow("photo.jpg offered name")
            << QStringLiteral("photo.jpg") << false << QString()
            << documentOf(QStringLiteral("<img src=\"photo.jpg\" usemap=\"#photo\" width=64 height=48 border=0>"),
                          QStringLiteral("<map name=\"photo\">"), QStringLiteral("</map>"));
    // With capitals on, tags, attributes and the typed name are upper-cased, so Map becomes MAP,
    // while the src file name keeps its own case.
    QTest::newRow("Map.png capitals, typed Map")
            << QStringLiteral("Map.png") << true << QStringLiteral("Map")
            << documentOf(QStringLiteral("<IMG SRC=\"Map.png\" USEMAP=\"#MAP\" WIDTH=50 HEIGHT=40 BORDER=0>"),
                          QStringLiteral("<MAP NAME=\"MAP\">"), QStringLiteral("</MAP>"));
    // Small letters keep the name as offered, so PHOTO.JPG gives PHOTO in upper case.
    QTest::newRow("PHOTO.JPG small letters")
            << QStringLiteral("PHOTO.JPG") << false << QString()
            << documentOf(QStringLiteral("<img src=\"PHOTO.JPG\" usemap=\"#PHOTO\" width=70 height=30 border=0>"),
                          QStringLiteral("<map name=\"PHOTO\">"), QStringLiteral("</map>"));
    // QStringLiteral("") is empty but not null, so this row types an empty name instead of taking
    // the offered one.
    QTest::newRow("empty name typed")
            << QStringLiteral("first.png") << false << QStringLiteral("")
            << documentOf(QStringLiteral("<img src=\"first.png\" usemap=\"#\" width=64 height=48 border=0>"),
                          QStringLiteral("<map name=\"\">"), QStringLiteral("</map>"));
    // Leading and trailing spaces are kept, and the name is upper-cased with the rest of the
    // markup.
    QTest::newRow("' my map ' typed, capitals")
            << QStringLiteral("first.png") << true << QStringLiteral(" my map ")
            << documentOf(QStringLiteral("<IMG SRC=\"first.png\" USEMAP=\"# MY MAP \" WIDTH=64 HEIGHT=48 BORDER=0>"),
                          QStringLiteral("<MAP NAME=\" MY MAP \">"), QStringLiteral("</MAP>"));
}

void tst_OpenImage::newDocument()
{
    QFETCH(QString, file);
    QFETCH(bool, capital);
    QFETCH(QString, typed);
    QFETCH(QString, document);

    Program program;
    program.start();
    TfmMain *main = program.main();
    // The small-letter item is ticked at start; one trigger switches to capitals, as the check
    // after it confirms.
    if (capital)
        main->mnSmallLetter->trigger();
    QCOMPARE(main->mnSmallLetter->ticked(), !capital);

    if (typed.isNull())
        acceptModal();
    else
        answerMapName(typed);
    main->OpenImage(path(file));

    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(fmTag->TagList->toPlainText(), document);
    QCOMPARE(main->windowTitle(), file + QStringLiteral(" - Zonefold"));
}

void tst_OpenImage::secondOpenStartsAfresh_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("after an area and hand edits") << QStringLiteral("area and edits");
    QTest::newRow("during a half-drawn polygon") << QStringLiteral("half polygon");
    QTest::newRow("while zoomed in twice") << QStringLiteral("zoomed");
    QTest::newRow("while a rectangle is stretched") << QStringLiteral("rect band");
}

void tst_OpenImage::secondOpenStartsAfresh()
{
    QFETCH(QString, before);

    Program program;
    program.start();
    TfmMain *main = program.main();
    PictureView *graph = main->Graph;
    acceptModal();
    main->OpenImage(path(QStringLiteral("first.png")));

    if (before == QLatin1String("area and edits")) {
        // Two clicks in the starting tool draw a rectangle area, and the queued answer gives its
        // link a.html.
        answerLink(QStringLiteral("a.html"), QString());
        QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(30, 20));
        fmTag->TagList->appendPlainText(QStringLiteral("hand edit"));
        QVERIFY(fmTag->TagList->toPlainText().contains(QStringLiteral("a.html")));
    } else if (before == QLatin1String("half polygon")) {
        main->mnSPoly->trigger();
        QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(40, 5));
        moveTo(graph, QPoint(40, 40));
        QVERIFY(!main->pendingArea.isEmpty());
        QVERIFY(!graph->invertedLines().isEmpty());
    } else if (before == QLatin1String("zoomed")) {
        // Two zoom steps take the 64 by 48 view to 128 by 96.
        main->mnBig->trigger();
        main->mnBig->trigger();
        QCOMPARE(graph->size(), QSize(128, 96));
    } else {
        // One click in the starting tool begins a rectangle, and the move stretches it so theShape
        // shows.
        QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(5, 5));
        moveTo(graph, QPoint(30, 20));
        QVERIFY(main->theShape->isVisible());
    }

    // A typed name for the second open, so the document shows it came from this open and not from
    // the first one.
    answerMapName(QStringLiteral("next"));
    main->OpenImage(path(QStringLiteral("second.png")));

    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(fmTag->TagList->toPlainText(),
             documentOf(QStringLiteral("<img src=\"second.png\" usemap=\"#next\" width=80 height=60 border=0>"),
                        QStringLiteral("<map name=\"next\">"), QStringLiteral("</map>")));
    QVERIFY(main->pendingArea.isEmpty());
    QVERIFY(graph->invertedLines().isEmpty());
    QVERIFY(!main->theShape->isVisible());
    QCOMPARE(main->zoom, 0.0f);
    QCOMPARE(graph->size(), QSize(80, 60));
    // The view shows second.png's pattern unzoomed: the view pixel matches the picture's pixel at
    // the same place.
    QCOMPARE(graph->grabView(QRect(0, 0, 80, 60)).pixel(41, 6), patternColor(41, 6));
    QVERIFY(program.errors().texts().isEmpty());
}

void tst_OpenImage::refusedPictureChangesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message"); // null: the decoder's own words
    QTest::addColumn<QString>("misbehaviour"); // what the decoder process does
    QTest::addColumn<bool>("endless"); // only the time bound ends the decoder

    // Missing or undecodable files give the decoder's own words, which are checked only for being
    // non-empty.
    QTest::newRow("missing.png") << QStringLiteral("missing.png") << QString() << QString()
                                 << false;
    // An unknown extension is refused with a fixed message that names it.
    QTest::newRow("picture.xyz") << QStringLiteral("picture.xyz")
                                 << QStringLiteral("拡張子 .xyz の画像形式は処理できません")
                                 << QString() << false;
    QTest::newRow("png-inside.jpg")
            << QStringLiteral("png-inside.jpg") << QString() << QString() << false;
    QTest::newRow("cut.png, half the file")
            << QStringLiteral("cut.png") << QString() << QString() << false;
    QTest::newRow("cut.jpg, half the file")
            << QStringLiteral("cut.jpg") << QString() << QString() << false;
    const QString notLoaded = QStringLiteral("画像 second.png を読み込めませんでした");
    // These three make the decoder process fail on a good file, and each gives the same fixed
    // message naming the file.
    QTest::newRow("decoder crashes")
            << QStringLiteral("second.png") << notLoaded << "crash" << false;
    // A hang does not end by itself, so this row lowers the time bound to end it.
    QTest::newRow("decoder hangs") << QStringLiteral("second.png") << notLoaded << "hang" << true;
    // Built with AddressSanitizer the decoder has no address-space limit to run into.
#if defined(__SANITIZE_ADDRESS__)
    const bool hogEndless = true;
#else
    const bool hogEndless = false;
#endif
    QTest::newRow("decoder takes all memory")
            << QStringLiteral("second.png") << notLoaded << "hog" << hogEndless;
}

void tst_OpenImage::refusedPictureChangesNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(QString, misbehaviour);
    QFETCH(bool, endless);

    Program program;
    program.start();
    TfmMain *main = program.main();
    PictureView *graph = main->Graph;
    // A state worth keeping: zoomed, a polygon half drawn, the document edited.
    openAndDrawHalfAPolygon(main, path(QStringLiteral("first.png")));
    fmTag->TagList->appendPlainText(QStringLiteral("hand edit"));
    QVERIFY(!graph->invertedLines().isEmpty());

    const Snapshot before(main);
    acceptModal();
    chooseInOpenDialog(path(file));
    // The misbehaviour and time limit are static settings, so both are put back straight after the
    // open for the later rows and tests.
    const int defaultBound = DecoderProcess::timeLimit();
    DecoderProcess::setMisbehaviour(misbehaviour);
    if (endless)
        DecoderProcess::setTimeLimit(1500); // any bound: nothing else ends it
    // The whole open, including the decoder's failure and the error report, is over when trigger
    // returns.
    main->mnOpen->trigger();
    DecoderProcess::setMisbehaviour(QString());
    DecoderProcess::setTimeLimit(defaultBound);

    QCOMPARE(pendingAnswers(), 1); // no map name was asked for
    QCOMPARE(program.errors().errors().size(), 1);
    // The title is still first.png's caption, showing the caption did not change before the
    // failure.
    QCOMPARE(program.errors().errors().first().first, QStringLiteral("first.png - Zonefold"));
    const QString text = program.errors().errors().first().second;
    if (message.isNull())
        QVERIFY(!text.isEmpty());
    else
        QCOMPARE(text, message);
    compareUnchanged(before, main);

    // The half-drawn polygon can still be finished.
    dropPendingAnswers();
    answerLink(QStringLiteral("p.html"), QString());
    // A click close to the first corner at (5, 5) finishes the polygon, whose two earlier corners
    // are still in the area's coords.
    QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(7, 6));
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY(fmTag->TagList->toPlainText().contains(
            QStringLiteral("  <area shape=\"poly\" coords=\"3,3 42,3\" href=\"p.html\">\n")));
}

// The wait cursor covers the decoding only: it is gone when the map name is asked
// for, and before the error box of a picture that fails.
void tst_OpenImage::waitCursor_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("opens");
    QTest::newRow("opened") << QStringLiteral("first.png") << true;
    QTest::newRow("refused") << QStringLiteral("cut.png") << false;
}

void tst_OpenImage::waitCursor()
{
    QFETCH(QString, file);
    QFETCH(bool, opens);
    Program program;
    program.start();
    int boxes = 0;
    int dialogs = 0;
    bool cursorOverBox = false;
    bool cursorOverDialog = false;
    // Stands in for the error box and records whether an override cursor was still set when the
    // error was reported.
    Application::setErrorHandler([&](const QString &, const QString &) {
        ++boxes;
        cursorOverBox = QApplication::overrideCursor() != nullptr;
    });
    // Records the same for the map name dialog as it appears.
    answerModal([&](QDialog *dialog) {
        ++dialogs;
        cursorOverDialog = QApplication::overrideCursor() != nullptr;
        dialog->accept();
    });
    chooseInOpenDialog(path(file));
    program.main()->mnOpen->trigger();

    QCOMPARE(dialogs, opens ? 1 : 0);
    QCOMPARE(boxes, opens ? 0 : 1);
    QVERIFY(!cursorOverDialog);
    QVERIFY(!cursorOverBox);
    // No override cursor is left set after the open, in either row.
    QVERIFY(!QApplication::overrideCursor());
}

void tst_OpenImage::slowLoadCancelled_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("the cancel button") << "button";
    QTest::newRow("the close box") << "close";
}

// A load that takes long runs while the window answers: the progress window shows
// the file's name, the main window still repaints, input to the program's windows
// is held off (no tool, no shortcut, no second open), and cancelling leaves all as
// it was, with no error box and no map name asked for.
void tst_OpenImage::slowLoadCancelled()
{
    QFETCH(QString, how);
    Program program;
    program.start();
    TfmMain *main = program.main();
    PictureView *graph = main->Graph;
    openAndDrawHalfAPolygon(main, path(QStringLiteral("first.png")));
    const Snapshot before(main);
    const QString copied = QStringLiteral("clipboard before the load");
    // A Ctrl+C that reached the program during the load would change this text.
    QGuiApplication::clipboard()->setText(copied);

    int repaints = 0;
    // Counts paint events on the view without filtering any, to show the view still repaints while
    // the load runs.
    struct Counter : QObject
    {
        int *count;
        bool eventFilter(QObject *, QEvent *event) override
        {
            *count += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    counter.count = &repaints;
    graph->installEventFilter(&counter);

    // Input while the picture decodes, before the progress window and after.
    QTimer::singleShot(0, main, [&] {
        // A tool button, the copy shortcut and a right click; afterwards the tool must still be
        // the polygon and the clipboard unchanged.
        QTest::mouseClick(main->btnCircle, Qt::LeftButton);
        QTest::keyClick(main, Qt::Key_C, Qt::ControlModifier);
        QTest::mouseClick(graph, Qt::RightButton, {}, QPoint(20, 20));
    });
    QString title;
    QString shownName;
    Qt::TextFormat nameFormat = Qt::RichText;
    bool indeterminate = false;
    // Runs from the open's own wait once the progress window shows; the cancel at its end is what
    // lets trigger return.
    whenProgressShows([&](LoadProgress *window) {
        title = window->windowTitle();
        shownName = window->lbName->text();
        nameFormat = window->lbName->textFormat();
        // A maximum of 0 makes QProgressBar show a busy indicator instead of a fraction.
        indeterminate = window->pbDecoded->maximum() == 0;
        QTest::mouseClick(main->btnRect, Qt::LeftButton);
        // A second open by drop must be refused while the load runs; dropOn returns false for a
        // refused drag or drop.
        QVERIFY(!dropOn(main, {QUrl::fromLocalFile(path(QStringLiteral("second.png")))}));
        const int before = repaints;
        graph->update();
        // Waits up to 20 seconds for a paint event after update, which arrives only if events are
        // processed during the decoding.
        QTRY_VERIFY_WITH_TIMEOUT(repaints > before, 20000);
        if (how == QLatin1String("Esc"))
            QTest::keyClick(window, Qt::Key_Escape);
        else if (how == QLatin1String("button"))
            QTest::mouseClick(window->btnCancel, Qt::LeftButton);
        else
            window->close();
    });
    // Markup characters in the name check that the title and the label show it as written.
    const QString slow = path(QStringLiteral("slow<i>one&amp;.png"));
    QVERIFY(QFile::copy(path(QStringLiteral("second.png")), slow));
    acceptModal(); // a map-name dialog, should one be asked for
    chooseInOpenDialog(slow);
    // hang keeps the decoder busy, so the load is still running when the progress window appears.
    DecoderProcess::setMisbehaviour(QStringLiteral("hang"));
    main->mnOpen->trigger();
    DecoderProcess::setMisbehaviour(QString());
    // Removed at once so no later test finds the copy in the shared folder.
    QFile::remove(slow);

    QCOMPARE(title, QStringLiteral("slow<i>one&amp;.png を読み込み中"));
    QCOMPARE(shownName, QStringLiteral("slow<i>one&amp;.png"));
    QCOMPARE(nameFormat, Qt::PlainText);
    QVERIFY(indeterminate); // the decoder told nothing of its rows
    QVERIFY(!progressWindow());
    QCOMPARE(pendingAnswers(), 1); // no map name asked for
    QVERIFY(program.errors().errors().isEmpty());
    compareUnchanged(before, main);
    // The tool is still the polygon, so the clicks on btnCircle and btnRect never reached those
    // buttons.
    verifyShapeTool(main, QStringLiteral("poly"));
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    QVERIFY(!QApplication::overrideCursor());

    // The program takes input again: the polygon can still be finished.
    dropPendingAnswers();
    answerLink(QStringLiteral("p.html"), QString());
    QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(7, 6));
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY(fmTag->TagList->toPlainText().contains(QStringLiteral("coords=\"3,3 42,3\" href=\"p.html\"")));
}

// Named on the command line, a slow picture shows its progress window before
// anything else; cancelled, the program goes on with no picture and no error.
void tst_OpenImage::slowLoadFromCommandLine()
{
    Program program({path(QStringLiteral("third.png"))});
    bool mainShown = true;
    whenProgressShows([&](LoadProgress *window) {
        // Reads whether the main window is on the screen yet when the progress window appears;
        // windowHandle may be null before a widget is first shown.
        mainShown = fmMain->windowHandle() && fmMain->windowHandle()->isVisible();
        QTest::keyClick(window, Qt::Key_Escape);
    });
    // Set before start, because start performs the command-line open.
    DecoderProcess::setMisbehaviour(QStringLiteral("hang"));
    program.start();
    DecoderProcess::setMisbehaviour(QString());
    QVERIFY(!mainShown);
    QVERIFY(program.main()->isVisible());
    QCOMPARE(program.main()->windowTitle(), QStringLiteral("Zonefold"));
    QVERIFY(program.main()->picture.isNull());
    QVERIFY(program.errors().errors().isEmpty());
}

// A load done before the progress window is due shows none: the map-name dialog is
// the first window it brings.
void tst_OpenImage::quickLoadShowsNoProgress()
{
    Program program;
    program.start();
    int shown = 0;
    struct Watch : QObject
    {
        int *count;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            *count += event->type() == QEvent::Show && qobject_cast<LoadProgress *>(watched);
            return false;
        }
    } watch;
    watch.count = &shown;
    // Installed on the application so a progress window made during the load is seen without a
    // pointer to it beforehand.
    qApp->installEventFilter(&watch);
    // However slow this machine, the load ends long before the window is due.
    LoadProgress::setShowAfter(600000);
    acceptModal();
    program.main()->OpenImage(path(QStringLiteral("second.png")));
    // Restored before the checks, so a failing check cannot leave the long delay for later tests.
    LoadProgress::setShowAfter(LoadProgress::DefaultShowAfter);
    qApp->removeEventFilter(&watch);
    QCOMPARE(program.main()->picture.size(), QSize(80, 60));
    QCOMPARE(shown, 0);
    QCOMPARE(pendingAnswers(), 0);
}

// A file name that looks like markup is shown as the user has it, not as markup.
void tst_OpenImage::nameShownAsItIs()
{
    const QString name = QStringLiteral("<h1><font color=red>Big.png");
    QFile fake(path(name));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    // Contents that are no picture, so the open fails with a message that names the file.
    fake.write("no picture at all");
    fake.close();

    Program program;
    program.start();
    // With the handler cleared, the error appears as a message box, which the poll below reads.
    Application::setErrorHandler({});
    QString shown;
    Qt::TextFormat format = Qt::RichText;
    QTimer poll;
    // Polls every 10 ms because the box runs its own modal loop inside the open and cannot be
    // reached any other way.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        // qt_msgbox_label is the object name QMessageBox gives its text label.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            shown = label->text();
            format = label->textFormat();
        }
        box->accept();
    });
    poll.start(10);
    Application::guard([&] { program.main()->OpenImage(path(name)); });
    QCOMPARE(shown, QStringLiteral("<h1><font color=red>Big.png は .png の画像として読めません"));
    // Plain text format means the tags in the name show as characters instead of being rendered.
    QCOMPARE(format, Qt::PlainText);
}

QTEST_MAIN(tst_OpenImage)
#include "tst_openimage.moc"
