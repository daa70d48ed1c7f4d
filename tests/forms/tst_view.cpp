/*
 * Drives the main form through the test harness to check how the picture view answers zooming, how
 * the window fits a newly opened picture, and how shape tools and the area reset drop a drawing in
 * progress. Each test builds its own Program and opens pictures that initTestCase writes once into
 * a shared temporary folder. Answers for modal dialogs are queued before the call that raises
 * them. The view is judged by its size, by pixels grabbed from it and compared with the known
 * colour pattern, and by the errors the program recorded. The helpers in the anonymous namespace
 * turn step strings into zoom commands, start an area of the current shape and pick the view
 * pixels that can be compared exactly.
 */
#include "MainForm.h"
#include "MenuItem.h"
#include "PictureView.h"
#include "ShapeBand.h"
#include "SpeedButton.h"
#include "TestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <cmath>

using namespace TestSupport;

namespace {

// Runs zoom commands: + and - from the menu, B and S by the tool buttons, 0 back
// to the picture's own size.
void zoom(TfmMain *main, const QString &steps)
{
    // Each character is one command; any character other than +, -, B, S and 0 is skipped, as the
    // switch has no default.
    for (const QChar step : steps) {
        switch (step.toLatin1()) {
        case '+':
            main->mnBig->trigger();
            break;
        case '-':
            main->mnSmall->trigger();
            break;
        case 'B':
            QTest::mouseClick(main->btnBig, Qt::LeftButton);
            break;
        case 'S':
            QTest::mouseClick(main->btnSmall, Qt::LeftButton);
            break;
        case '0':
            main->mnZoomNormal->trigger();
            break;
        }
    }
}

void openPicture(TfmMain *main, const QString &path)
{
    // One accept is queued first because opening shows a dialog. The count of zero afterwards
    // proves a dialog came and took it.
    acceptModal();
    main->OpenImage(path);
    QCOMPARE(pendingAnswers(), 0);
}

MenuItem *shapeItem(TfmMain *main, const QString &shape)
{
    if (shape == QLatin1String("circle"))
        return main->mnSCircle;
    if (shape == QLatin1String("poly"))
        return main->mnSPoly;
    // Any other name, rect included, falls back to the rectangle item.
    return main->mnSRect;
}

// The window system drops a move to where the pointer already is, and the pointer
// stays where the previous test left it: come from one pixel off.
void moveTo(QWidget *widget, const QPoint &at)
{
    QTest::mouseMove(widget, at - QPoint(1, 1));
    QTest::mouseMove(widget, at);
}

// Starts an area of the current shape: a band from (10,20) stretched to (60,50),
// or a polygon with one side drawn and the rubber line to (50,40).
void startArea(TfmMain *main)
{
    PictureView *graph = main->Graph;
    // The preview proves the area is live: a polygon draws inverted lines, while a band shows the
    // shape widget.
    if (main->currentShape == QLatin1String("poly")) {
        QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(50, 10));
        moveTo(graph, QPoint(50, 40));
        QVERIFY(!graph->invertedLines().isEmpty());
    } else {
        QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(10, 20));
        moveTo(graph, QPoint(60, 50));
        QVERIFY(main->theShape->isVisible());
    }
    // Either way the main form must now hold a pending area, which later checks compare before and
    // after.
    QVERIFY(!main->pendingArea.isEmpty());
}

QImage patternImage(const QSize &size, int block)
{
    // Each block-sized square gets one pattern colour, so with block 1 this equals what
    // writePicture stores.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, patternColor(x / block, y / block));
    return image;
}

bool near(QRgb a, QRgb b, int tolerance)
{
    // Each channel is compared on its own, so with tolerance 2 each of red, green and blue may be
    // off by 2, as smoothing or rounding can leave them.
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Whether view coordinate v at `scale` shows one picture block for certain, whatever
// the smoothing: for single pixels, v's centre lies near the pixel's centre (the
// neighbours weigh a quarter at most); for blocks, v and half a pixel around it lie
// inside the block.
bool clearOfBoundaries(int v, double scale, int block)
{
    // Example at scale 1.41 (zoom +0.5): v=0 gives centre 0.354, which is 0.146 from pixel 0's
    // centre, and truncation also lands on pixel 0, so it counts. v=1 gives centre 1.061, which is
    // 0.44 from pixel 1's centre, so it is skipped.
    const double centre = (v + 0.5) / scale;
    // The truncation test also requires that the pixel stretched expects, x / scale truncated, is
    // the one whose centre v lies near.
    if (block == 1)
        return std::abs(centre - (std::floor(centre) + 0.5)) <= 0.25
               && int(std::trunc(v / scale)) == int(std::floor(centre));
    // At scale 0.5 with 8-pixel blocks, v=1 spans picture 1.5 to 4.5, all inside block 0, so it
    // counts. v=3 spans 5.5 to 8.5 and crosses into block 1, so it is skipped. v=0 starts at -0.5
    // and fails the from >= 0 test.
    const double from = v / scale - 0.5;
    const double to = (v + 1) / scale + 0.5;
    return std::floor(from / block) == std::floor(to / block) && from >= 0;
}

long peakResidentKiB()
{
    // ru_maxrss is the peak over the whole process life, so earlier tests in the same run count
    // toward it; Linux reports it in kilobytes.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// The view of the picture at each zoom, the fitted window, and the shape tools
// that end an area in progress.
class tst_View : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void viewSize_data();
    void viewSize();
    void unscaledPixelForPixel_data();
    void unscaledPixelForPixel();
    void stretched_data();
    void stretched();
    void fitWindow_data();
    void fitWindow();
    void noFitWhenMaximised();
    void zoomKeepsArea_data();
    void zoomKeepsArea();
    void tooLargeViewRefused();
    void deepZoomPaintsOnlyTheVisiblePart();
    void shapeTools_data();
    void shapeTools();
    void resetArea_data();
    void resetArea();

private:
    // The data tables name pictures by bare file name, and this resolves them inside m_dir.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Lives as long as the test object, so the pictures written in initTestCase serve every test.
    // fitWindow, tooLargeViewRefused and deepZoomPaintsOnlyTheVisiblePart add their own files to
    // it.
    QTemporaryDir m_dir;
};

void tst_View::initTestCase()
{
    // If the folder could not be made, every later write would fail, so the run stops here.
    QVERIFY(m_dir.isValid());
    writePicture(m_dir.path(), QStringLiteral("p300x200.png"), QSize(300, 200));
    writePicture(m_dir.path(), QStringLiteral("p37x23.bmp"), QSize(37, 23));
    // Small enough that the pattern's channels never wrap round.
    writePicture(m_dir.path(), QStringLiteral("p30x30.png"), QSize(30, 30));
    // Written through patternImage rather than writePicture, this gives 15 by 15 squares of 8
    // pixels, each of one colour, for the zoom-out rows of stretched.
    QVERIFY(patternImage(QSize(120, 120), 8).save(path(QStringLiteral("blocks120x120.png"))));
}

void tst_View::cleanup()
{
    // Answers queued for dialogs that never appeared are thrown away, so a failing row cannot hand
    // its leftovers to the next one.
    dropPendingAnswers();
}

void tst_View::viewSize_data()
{
    QTest::addColumn<QString>("file"); // empty: no picture opened
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<float>("factor");

    const QString picture = QStringLiteral("p300x200.png");
    // factor is the zoom exponent, and the view is the picture scaled by 2^factor and truncated.
    // So +0.5 gives 300*1.414=424.3 -> 424 and 200*1.414=282.8 -> 282, while -0.5 gives 212 by
    // 141.
    QTest::newRow("300x200 as opened") << picture << QString() << QSize(300, 200) << 0.0f;
    QTest::newRow("300x200 zoom in once") << picture << "+" << QSize(424, 282) << 0.5f;
    QTest::newRow("300x200 zoom in twice") << picture << "++" << QSize(600, 400) << 1.0f;
    QTest::newRow("300x200 zoom out once") << picture << "-" << QSize(212, 141) << -0.5f;
    QTest::newRow("300x200 zoom in twice, reset") << picture << "++0" << QSize(300, 200) << 0.0f;
    QTest::newRow("300x200 buttons in, in, out") << picture << "BBS" << QSize(424, 282) << 0.5f;
    // Twenty steps of -0.5 reach -10, where 300/1024 truncates to 0. The factor is not held there,
    // so twenty steps in return exactly to 0.
    QTest::newRow("300x200 zoom out 20 times")
            << picture << QString(20, QLatin1Char('-')) << QSize(0, 0) << -10.0f;
    QTest::newRow("300x200 zoom out 20 times, in 20 times")
            << picture << QString(20, QLatin1Char('-')) + QString(20, QLatin1Char('+'))
            << QSize(300, 200) << 0.0f;
    // With no picture the factor still moves while the view stays empty.
    QTest::newRow("no picture zoom in") << QString() << "+" << QSize(0, 0) << 0.5f;
    QTest::newRow("no picture zoom out, reset") << QString() << "-0" << QSize(0, 0) << 0.0f;
}

void tst_View::viewSize()
{
    QFETCH(QString, file);
    QFETCH(QString, steps);
    QFETCH(QSize, view);
    QFETCH(float, factor);

    Program program;
    program.start();
    TfmMain *main = program.main();
    if (!file.isEmpty())
        openPicture(main, path(file));
    // Zooming must leave the window's frame exactly where and as large as it was.
    const QRect window = main->frameGeometry();

    zoom(main, steps);
    // Lets any resize or geometry change queued by the zoom take effect before anything is
    // measured.
    QApplication::processEvents();

    QCOMPARE(main->zoom, factor);
    QCOMPARE(main->Graph->size(), view);
    QCOMPARE(main->frameGeometry(), window);
    QVERIFY(program.errors().texts().isEmpty());
}

void tst_View::unscaledPixelForPixel_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("steps");

    QTest::newRow("300x200 png as opened") << QStringLiteral("p300x200.png") << QSize(300, 200)
                                           << QString();
    QTest::newRow("300x200 png in, out") << QStringLiteral("p300x200.png") << QSize(300, 200)
                                         << QStringLiteral("+-");
    QTest::newRow("37x23 bmp out, out, in, in") << QStringLiteral("p37x23.bmp") << QSize(37, 23)
                                                << QStringLiteral("--BB");
    QTest::newRow("37x23 bmp in thrice, reset") << QStringLiteral("p37x23.bmp") << QSize(37, 23)
                                                << QStringLiteral("+++0");
}

void tst_View::unscaledPixelForPixel()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(QString, steps);

    Program program;
    program.start();
    TfmMain *main = program.main();
    openPicture(main, path(file));
    zoom(main, steps);

    // Every row ends back at factor 0, by matched in and out steps or by the reset. The view must
    // then show the file pixel for pixel, with no trace of the earlier scaling.
    QCOMPARE(main->zoom, 0.0f);
    QCOMPARE(main->Graph->size(), size);
    const QImage shown = main->Graph->grabView(QRect(QPoint(0, 0), size))
                                 .convertToFormat(QImage::Format_RGB32);
    QVERIFY(shown == patternImage(size, 1));
}

void tst_View::stretched_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("block");
    QTest::addColumn<QString>("steps");

    const QString pixels = QStringLiteral("p30x30.png");
    const QString blocks = QStringLiteral("blocks120x120.png");
    // The row names give the scale 2^zoom each zoom step reaches. The 30x30 picture is checked
    // pixel by pixel. The 120x120 one is checked block by block, since below scale 1 each view
    // pixel mixes several picture pixels.
    QTest::newRow("zoom +0.5, scale 1.41") << pixels << 1 << "+";
    QTest::newRow("zoom +1, scale 2") << pixels << 1 << "++";
    QTest::newRow("zoom +1.5, scale 2.83") << pixels << 1 << "+++";
    QTest::newRow("zoom +2, scale 4") << pixels << 1 << "++++";
    QTest::newRow("zoom +3, scale 8") << pixels << 1 << "++++++";
    QTest::newRow("zoom -0.5, scale 0.71, 8-pixel blocks") << blocks << 8 << "-";
    QTest::newRow("zoom -1, scale 0.5, 8-pixel blocks") << blocks << 8 << "--";
}

void tst_View::stretched()
{
    QFETCH(QString, file);
    QFETCH(int, block);
    QFETCH(QString, steps);

    Program program;
    program.start();
    TfmMain *main = program.main();
    openPicture(main, path(file));
    zoom(main, steps);

    // The expected size repeats the truncation rule: at +1.5, 30*2.828 = 84.85, which gives an 84
    // by 84 view.
    const double scale = std::pow(2.0, double(main->zoom));
    const QSize picture = main->picture.size();
    const QSize view(int(picture.width() * scale), int(picture.height() * scale));
    QCOMPARE(main->Graph->size(), view);
    const QImage shown = main->Graph->grabView(QRect(QPoint(0, 0), view));

    int checked = 0;
    for (int y = 0; y < view.height(); ++y) {
        if (!clearOfBoundaries(y, scale, block))
            continue;
        for (int x = 0; x < view.width(); ++x) {
            if (!clearOfBoundaries(x, scale, block))
                continue;
            // The picture pixel under view pixel x is x / scale truncated. clearOfBoundaries has
            // already dropped the coordinates where smoothing could blend in a neighbour.
            const int px = int(std::trunc(x / scale));
            const int py = int(std::trunc(y / scale));
            const QRgb expected = patternColor(px / block, py / block);
            if (!near(shown.pixel(x, y), expected, 2)) {
                QFAIL(qPrintable(QStringLiteral("view (%1,%2) shows #%3, picture (%4,%5) is #%6")
                                         .arg(x)
                                         .arg(y)
                                         .arg(shown.pixel(x, y) & 0xffffff, 6, 16, QLatin1Char('0'))
                                         .arg(px)
                                         .arg(py)
                                         .arg(expected & 0xffffff, 6, 16, QLatin1Char('0'))));
            }
            ++checked;
        }
    }
    // A good part of the picture was looked at, and the far corner fills the view.
    const int blocks = (picture.width() / block) * (picture.height() / block);
    // For 30x30 at block 1 that is 900 blocks, so at least 225 view pixels must have been
    // compared. For the 120x120 picture it is 225 blocks, so at least 56.
    QVERIFY2(checked >= blocks / 4, qPrintable(QString::number(checked)));
    // The last view pixel must carry the last picture pixel's colour, within 2 for pixels and 16
    // for 8-pixel blocks, so the scaled image reaches the view's far corner.
    QVERIFY(near(shown.pixel(view.width() - 1, view.height() - 1),
                 main->picture.pixel(picture.width() - 1, picture.height() - 1), 2 * block));
}

void tst_View::fitWindow_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<int>("outerWidth");  // -1: not checked; 0: up to the screen's edge
    QTest::addColumn<int>("outerHeight"); // the same, downwards
    QTest::addColumn<QSize>("client");    // -1 sides: not checked

    // The offscreen screen is 800 x 800.
    QTest::newRow("100x80 at 20,20") << QSize(100, 80) << QPoint(20, 20) << 310 << -1
                                     << QSize(-1, 112);
    // In these rows the client is always 32 pixels taller than the picture. The outer width stays
    // 310 for pictures up to 310 wide, and only from 311 does the client follow the picture's
    // width.
    QTest::newRow("310x50 at 20,20") << QSize(310, 50) << QPoint(20, 20) << 310 << -1
                                     << QSize(-1, 82);
    QTest::newRow("311x50 at 20,20") << QSize(311, 50) << QPoint(20, 20) << -1 << -1
                                     << QSize(311, 82);
    QTest::newRow("500x10 at 0,0") << QSize(500, 10) << QPoint(0, 0) << -1 << -1
                                   << QSize(500, 42);
    // At x 150 a 1000-wide picture cannot fit the 800 screen, so the window is expected to end at
    // the screen's right edge. Likewise the 1000-high picture at y 100 ends at the bottom.
    QTest::newRow("1000x200 at 150,20") << QSize(1000, 200) << QPoint(150, 20) << 0 << -1
                                        << QSize(-1, 232);
    QTest::newRow("300x1000 at 20,100") << QSize(300, 1000) << QPoint(20, 100) << 310 << 0
                                        << QSize(-1, -1);
}

void tst_View::fitWindow()
{
    QFETCH(QSize, picture);
    QFETCH(QPoint, position);
    QFETCH(int, outerWidth);
    QFETCH(int, outerHeight);
    QFETCH(QSize, client);

    Program program;
    program.start();
    TfmMain *main = program.main();
    // The window is placed and its position checked first, so any later move can only come from
    // the open.
    main->move(position);
    QApplication::processEvents();
    QCOMPARE(main->frameGeometry().topLeft(), position);
    // Every row writes its own size into the same fit.png, overwriting the previous row's.
    const QString file = writePicture(m_dir.path(), QStringLiteral("fit.png"), picture);

    openPicture(main, file);
    QApplication::processEvents();

    QCOMPARE(main->frameGeometry().topLeft(), position);
    // The view keeps the picture's full size even where the window is cut off at the screen's
    // edge.
    QCOMPARE(main->Graph->size(), picture);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    if (outerWidth == 0)
        QCOMPARE(main->frameGeometry().right(), screen.right());
    else if (outerWidth > 0)
        QCOMPARE(main->frameGeometry().width(), outerWidth);
    if (outerHeight == 0)
        QCOMPARE(main->frameGeometry().bottom(), screen.bottom());
    else if (outerHeight > 0)
        QCOMPARE(main->frameGeometry().height(), outerHeight);
    if (client.width() >= 0)
        QCOMPARE(main->clientSize().width(), client.width());
    if (client.height() >= 0)
        QCOMPARE(main->clientSize().height(), client.height());
}

void tst_View::noFitWhenMaximised()
{
    Program program;
    program.start();
    TfmMain *main = program.main();
    main->showMaximized();
    QApplication::processEvents();
    // Taken after the maximise has settled, so it is the maximised frame that opening must leave
    // alone.
    const QRect window = main->frameGeometry();

    openPicture(main, path(QStringLiteral("p37x23.bmp")));
    QApplication::processEvents();

    QVERIFY(main->isMaximized());
    QCOMPARE(main->frameGeometry(), window);
    QCOMPARE(main->Graph->size(), QSize(37, 23));
}

void tst_View::zoomKeepsArea_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("before"); // zoom steps before the area is started
    QTest::addColumn<QString>("steps");

    QTest::newRow("rect band, zoom in") << QStringLiteral("rect") << QString() << "+";
    QTest::newRow("circle band, zoom out") << QStringLiteral("circle") << QString() << "-";
    QTest::newRow("polygon, zoom in") << QStringLiteral("poly") << QString() << "+";
    QTest::newRow("polygon at zoom +1, reset") << QStringLiteral("poly") << "++" << "0";
}

void tst_View::zoomKeepsArea()
{
    QFETCH(QString, shape);
    QFETCH(QString, before);
    QFETCH(QString, steps);

    Program program;
    program.start();
    TfmMain *main = program.main();
    openPicture(main, path(QStringLiteral("p300x200.png")));
    shapeItem(main, shape)->trigger();
    // The before steps let the area start at a zoom other than 0, as in the last row, where it
    // starts at +1 and the reset follows.
    zoom(main, before);
    startArea(main);
    // The pending area and the three points are kept here to show that the zoom leaves them
    // unchanged.
    const QString pending = main->pendingArea;
    const QPointF anchor = main->anchorPoint;
    const QPointF lineEnd = main->lineEndPoint;
    const QPointF start = main->startPoint;

    zoom(main, steps);

    // The zoom removes the preview, whether band or inverted lines, yet keeps the area's data and
    // the current shape.
    QVERIFY(!main->theShape->isVisible());
    QVERIFY(main->Graph->invertedLines().isEmpty());
    QCOMPARE(main->pendingArea, pending);
    QCOMPARE(main->anchorPoint, anchor);
    QCOMPARE(main->lineEndPoint, lineEnd);
    QCOMPARE(main->startPoint, start);
    QCOMPARE(main->currentShape, shape);
}

void tst_View::tooLargeViewRefused()
{
    Program program;
    program.start();
    TfmMain *main = program.main();
    writePicture(m_dir.path(), QStringLiteral("big.png"), QSize(1000, 1000));
    openPicture(main, path(QStringLiteral("big.png")));

    // 1000 x 2^14 still fits the largest widget; 1000 x 2^14.5 does not.
    int step = 0;
    // The loop stops at the first recorded error; the cap of 40 only ends it if no refusal ever
    // comes.
    while (program.errors().errors().isEmpty() && step < 40) {
        main->mnBig->trigger();
        ++step;
    }
    // 28 steps of 0.5 reach zoom 14 and a 1000*16384 = 16384000 view. The 29th step, to 14.5,
    // would need about 23170475, so it is refused and the zoom does not change.
    QCOMPARE(step, 29);
    QCOMPARE(program.errors().errors().size(), 1);
    // The caption is the file name followed by the program's name.
    QCOMPARE(program.errors().errors().first().first, QStringLiteral("big.png - Zonefold"));
    QCOMPARE(main->zoom, 14.0f);
    QCOMPARE(main->Graph->size(), QSize(16384000, 16384000));

    // Each refusal says so once; the view stays at the largest size.
    main->mnBig->trigger();
    QCOMPARE(program.errors().errors().size(), 2);
    QCOMPARE(main->Graph->size(), QSize(16384000, 16384000));

    // Still drawn and still usable: the middle of the view shows the picture's middle.
    const QImage middle = main->Graph->grabView(QRect(8192000 + 8000, 8192000 + 8000, 4, 4));
    QVERIFY(near(middle.pixel(1, 1), patternColor(500, 500), 2));
    // Zooming out still works after a refusal: 1000*2^13.5 = 11585237.5, which truncates to
    // 11585237.
    main->mnSmall->trigger();
    QCOMPARE(main->zoom, 13.5f);
    QCOMPARE(main->Graph->size(), QSize(11585237, 11585237));
    main->mnZoomNormal->trigger();
    QCOMPARE(main->Graph->size(), QSize(1000, 1000));
    // Going back to the picture's own size raises no error of its own.
    QCOMPARE(program.errors().errors().size(), 2);
}

void tst_View::deepZoomPaintsOnlyTheVisiblePart()
{
    Program program;
    program.start();
    TfmMain *main = program.main();
    // The window size fixes how much of the huge view can be visible at once.
    main->resize(600, 500);
    writePicture(m_dir.path(), QStringLiteral("wide.png"), QSize(2000, 1500));
    openPicture(main, path(QStringLiteral("wide.png")));

    // Through +5 (a 1.5 GB bitmap, if the view were one) to +6 (49 GB).
    zoom(main, QString(12, QLatin1Char('+')));
    QVERIFY(program.errors().texts().isEmpty());
    QCOMPARE(main->Graph->size(), QSize(128000, 96000));

    // Scrolled to the middle, the window shows the middle of the picture at 64 times.
    QScrollArea *box = main->ScrollBox1;
    // Half of each range, so the viewport's top left is view point (64000, 48000), which is
    // picture point (1000, 750).
    box->horizontalScrollBar()->setValue(64000);
    box->verticalScrollBar()->setValue(48000);
    QApplication::processEvents();
    const QImage seen = box->viewport()->grab().toImage();
    QVERIFY(seen.width() > 100 && seen.height() > 100);
    // Each sample sits 32 view pixels into a 64-pixel stretch, the middle of one picture pixel:
    // (64000+32)/64 = 1000 and (64000+96)/64 = 1001. So neighbouring pixels cannot blend in.
    for (const QPoint &at : {QPoint(32, 32), QPoint(96, 32), QPoint(32, 96), QPoint(96, 96)}) {
        const int px = (64000 + at.x()) / 64;
        const int py = (48000 + at.y()) / 64;
        QVERIFY(near(seen.pixel(at), patternColor(px, py), 2));
    }
    // Peak resident memory must stay under 1 GiB (1024*1024 KiB), far below what one bitmap for
    // the whole view would take at these scales.
    QVERIFY2(peakResidentKiB() < 1024 * 1024, qPrintable(QString::number(peakResidentKiB())));
}

void tst_View::shapeTools_data()
{
    QTest::addColumn<QString>("prior");    // the shape in force before
    QTest::addColumn<bool>("drawing");     // an area of it in progress
    QTest::addColumn<QString>("command");  // mn... from the menu, btn... by the button
    QTest::addColumn<QString>("shape");

    QTest::newRow("circle menu, polygon half drawn") << "poly" << true << "mnSCircle" << "circle";
    QTest::newRow("rect button, circle band shown") << "circle" << true << "btnRect" << "rect";
    QTest::newRow("rect menu, rect in progress") << "rect" << true << "mnSRect" << "rect";
    QTest::newRow("poly menu, polygon half drawn") << "poly" << true << "mnSPoly" << "poly";
    QTest::newRow("poly button, rect idle") << "rect" << false << "btnPoly" << "poly";
    QTest::newRow("circle button, circle in progress") << "circle" << true << "btnCircle"
                                                        << "circle";
}

void tst_View::shapeTools()
{
    QFETCH(QString, prior);
    QFETCH(bool, drawing);
    QFETCH(QString, command);
    QFETCH(QString, shape);

    Program program;
    program.start();
    TfmMain *main = program.main();
    // A fresh program starts on the rectangle tool, with its menu item ticked and its button held
    // down.
    QCOMPARE(main->currentShape, QStringLiteral("rect"));
    QVERIFY(main->mnSRect->ticked() && main->btnRect->isDown());

    openPicture(main, path(QStringLiteral("p300x200.png")));
    // The untouched region is kept so the test can show later that no preview stays painted.
    const QImage clean = main->Graph->grabView(QRect(0, 0, 100, 100));
    shapeItem(main, prior)->trigger();
    if (drawing)
        startArea(main);

    const QMap<QString, SpeedButton *> buttons{{QStringLiteral("btnRect"), main->btnRect},
                                               {QStringLiteral("btnCircle"), main->btnCircle},
                                               {QStringLiteral("btnPoly"), main->btnPoly}};
    if (buttons.contains(command))
        QTest::mouseClick(buttons.value(command), Qt::LeftButton);
    else
        shapeItem(main, command.mid(3).toLower())->trigger();

    verifyShapeTool(main, shape);
    // A failing QCOMPARE inside verifyShapeTool returns only from that helper, so the test checks
    // whether it failed and stops here.
    if (QTest::currentTestFailed())
        return;
    // Choosing any shape tool, even the one already in force, drops the pending area and its
    // preview. The rows that pick the same shape as before cover that case.
    QVERIFY(main->pendingArea.isEmpty());
    QVERIFY(!main->theShape->isVisible());
    QVERIFY(main->Graph->invertedLines().isEmpty());
    QVERIFY(main->Graph->grabView(QRect(0, 0, 100, 100)) == clean);
    QVERIFY(program.errors().texts().isEmpty());
}

void tst_View::resetArea_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("hide");
    QTest::addColumn<bool>("bandShown");

    // bandShown is the band's required visibility afterwards. A polygon never shows the band, so
    // for poly it stays hidden whether or not hide is asked for.
    QTest::newRow("rect band, hide") << "rect" << true << true << false;
    QTest::newRow("rect band, keep") << "rect" << true << false << true;
    QTest::newRow("circle band, hide") << "circle" << true << true << false;
    QTest::newRow("circle band, keep") << "circle" << true << false << true;
    QTest::newRow("polygon, hide") << "poly" << true << true << false;
    QTest::newRow("polygon, keep") << "poly" << true << false << false;
    QTest::newRow("polygon, no picture") << "poly" << false << true << false;
}

void tst_View::resetArea()
{
    QFETCH(QString, shape);
    QFETCH(bool, picture);
    QFETCH(bool, hide);
    QFETCH(bool, bandShown);

    Program program;
    program.start();
    TfmMain *main = program.main();
    if (picture)
        openPicture(main, path(QStringLiteral("p300x200.png")));
    // Grabbed before any drawing, so a reset that hides the band can be shown to repaint the
    // picture as it was.
    const QImage clean = main->Graph->grabView(QRect(0, 0, 100, 100));
    shapeItem(main, shape)->trigger();
    if (picture) {
        startArea(main);
        // Starting the area must visibly change the view, or the comparison after the reset would
        // prove nothing.
        QVERIFY(main->Graph->grabView(QRect(0, 0, 100, 100)) != clean);
    }
    // The band's geometry must survive the reset; only its visibility depends on hide.
    const QRect band = main->theShape->geometry();

    // With hide false a rect or circle band stays on screen. The pending area and the inverted
    // lines are cleared either way.
    main->ResetArea(hide);

    QVERIFY(main->pendingArea.isEmpty());
    QVERIFY(main->Graph->invertedLines().isEmpty());
    QCOMPARE(main->theShape->isVisible(), bandShown);
    QCOMPARE(main->theShape->geometry(), band);
    if (picture) {
        QCOMPARE(main->Graph->size(), QSize(300, 200));
        if (!bandShown)
            QVERIFY(main->Graph->grabView(QRect(0, 0, 100, 100)) == clean);
    } else {
        // Without a picture the reset runs with nothing in progress, and the view stays empty.
        QCOMPARE(main->Graph->size(), QSize(0, 0));
    }
}

QTEST_MAIN(tst_View)
#include "tst_view.moc"
