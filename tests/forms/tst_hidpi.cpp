// The main window on a scaled screen. CTest runs this program at several scales
// (QT_SCALE_FACTOR, or a screen of 144 dpi); the cases hold at every one, at 100 %
// too. Positions are device pixels of the window, handed to Qt as the window system
// hands them over: a fraction of a logical pixel.
#include "HrefForm.h"
#include "MainForm.h"
#include "MapForm.h"
#include "MenuItem.h"
#include "OpenDialog.h"
#include "PictureView.h"
#include "ShapeBand.h"
#include "TagForm.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <cmath>

using namespace TestSupport;

namespace {

// A picture whose every pixel tells where it lies, so a screenshot shows which
// picture pixel each device pixel shows.
QImage codedPicture(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x & 0xff, y & 0xff, 0x40 | (x >> 8) << 2 | (y >> 8)));
    return image;
}

// The picture pixel a device pixel of a screenshot shows, or (-1,-1).
QPoint decoded(QRgb pixel)
{
    if ((qBlue(pixel) & 0xf0) != 0x40)
        return QPoint(-1, -1);
    return QPoint(
            qRed(pixel) | (qBlue(pixel) >> 2 & 3) << 8, qGreen(pixel) | (qBlue(pixel) & 3) << 8);
}

// The mouse of the window system: presses and moves at a device pixel of a window.
class Pointer
{
public:
    explicit Pointer(QWidget *window)
        : m_window(window->windowHandle())
        , m_ratio(m_window->devicePixelRatio())
    { }

    qreal ratio() const { return m_ratio; }
    // The window-local position Qt reports for a device pixel: its top-left corner.
    QPointF at(const QPoint &device) const { return QPointF(device) / m_ratio; }

    void click(const QPoint &device, Qt::MouseButton button = Qt::LeftButton)
    {
        // Far apart in time, so that no two clicks make a double click.
        s_time += 10000;
        send(device, QEvent::MouseButtonPress, button, button);
        send(device, QEvent::MouseButtonRelease, button, Qt::NoButton);
    }
    void move(const QPoint &device) { send(device, QEvent::MouseMove, Qt::NoButton, Qt::NoButton); }

private:
    void send(
            const QPoint &device, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons state)
    {
        const QPointF local = at(device);
        const QPointF global = QPointF(m_window->mapToGlobal(QPoint(0, 0))) + local;
        qt_handleMouseEvent(m_window, local, global, state, button, type, Qt::NoModifier, ++s_time);
        QApplication::processEvents();
    }

    QWindow *m_window;
    qreal m_ratio;
    static inline int s_time = 1000000;
};

// The window as the screen shows it, one image pixel a device pixel.
QImage screenOf(QWidget *window)
{
    QApplication::processEvents();
    return window->screen()
            ->grabWindow(window->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
}

QString coords(const QPoint &p)
{
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

// The area lines filed so far.
QStringList filed()
{
    QStringList lines = fmTag->TagList->toPlainText().split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines.mid(2, lines.size() - 3);
}

} // namespace

class tst_HiDpi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void clicksNameThePixelUnderThem_data();
    void clicksNameThePixelUnderThem();
    void bandStartsAtThePointer_data();
    void bandStartsAtThePointer();
    void polygonLineIsALogicalPixelWide();
    void fitShowsTheWholeView_data();
    void fitShowsTheWholeView();
    void windowsFitTheScreen_data();
    void windowsFitTheScreen();

private:
    QString m_coded;
    QTemporaryDir m_dir;
};

void tst_HiDpi::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_coded = m_dir.filePath(QStringLiteral("coded.png"));
    QVERIFY(codedPicture(QSize(640, 480)).save(m_coded));
    qInfo("device pixel ratio %g, screen %dx%d", qApp->primaryScreen()->devicePixelRatio(),
            qApp->primaryScreen()->geometry().width(), qApp->primaryScreen()->geometry().height());
}

void tst_HiDpi::cleanup()
{
    dropPendingAnswers();
}

// Each of a run of device pixels crossing a picture pixel's edge is clicked as the
// first and as the last point of an area; the markup names the picture pixel whose
// square on the screen holds the pointer. At zoom 0 that is the pixel drawn there.
void tst_HiDpi::clicksNameThePixelUnderThem_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("halfSteps"); // the zoom factor in steps of 0.5

    for (int steps = -8; steps <= 8; ++steps)
        QTest::addRow("rect zoom %+g", steps / 2.0) << QStringLiteral("rect") << steps;
    for (int steps : { -2, 0, 2 }) {
        QTest::addRow("circle zoom %+g", steps / 2.0) << QStringLiteral("circle") << steps;
        QTest::addRow("poly zoom %+g", steps / 2.0) << QStringLiteral("poly") << steps;
    }
}

void tst_HiDpi::clicksNameThePixelUnderThem()
{
    QFETCH(QString, shape);
    QFETCH(int, halfSteps);

    Program program;
    program.start();
    TfmMain *main = program.main();
    main->move(0, 0);
    acceptModal();
    main->OpenImage(m_coded);
    if (shape == QLatin1String("circle"))
        main->mnSCircle->trigger();
    else if (shape == QLatin1String("poly"))
        main->mnSPoly->trigger();
    for (int i = 0; i < qAbs(halfSteps); ++i)
        (halfSteps > 0 ? main->mnBig : main->mnSmall)->trigger();
    const double scale = std::pow(2.0, halfSteps / 2.0);
    QApplication::processEvents();

    Pointer pointer(main);
    const QPoint offset = main->Graph->mapTo(main, QPoint(0, 0));
    const auto view = [&](const QPoint &device) { return pointer.at(device) - QPointF(offset); };
    const auto picture = [&](const QPoint &device) {
        const QPointF v = view(device);
        return QPoint(int(std::trunc(v.x() / scale)), int(std::trunc(v.y() / scale)));
    };
    // A few logical pixels into the view, across the edge of a picture pixel.
    const int edge = int(std::ceil(6 / scale));
    const QPointF edgeAt = (QPointF(offset) + QPointF(edge, edge) * scale) * pointer.ratio();
    const QPoint first(int(std::floor(edgeAt.x())) - 5, int(std::floor(edgeAt.y())) - 5);
    const QPoint reach = (QPointF(12, 12) * pointer.ratio()).toPoint();

    const QImage shown = screenOf(main);
    QStringList expected;
    for (int i = 0; i < 12; ++i) {
        const QPoint p = first + QPoint(i, i);
        const QPoint q = p + reach;
        if (halfSteps == 0) {
            // What a user aims at: the pixel drawn under the pointer.
            QCOMPARE(decoded(shown.pixel(p)), picture(p));
            QCOMPARE(decoded(shown.pixel(q)), picture(q));
        }
        answerLink(QStringLiteral("a"), QString());
        QString points;
        if (shape == QLatin1String("rect")) {
            pointer.click(p);
            pointer.click(q);
            points = coords(picture(p)) + QLatin1Char(' ') + coords(picture(q));
        } else if (shape == QLatin1String("circle")) {
            pointer.click(p);
            pointer.click(q);
            const QPointF d = view(q) - view(p);
            const int radius = int(std::trunc(std::trunc(std::hypot(d.x(), d.y())) / scale));
            points = coords(picture(p)) + QLatin1Char(' ') + QString::number(radius);
        } else {
            // A second corner, then a press on the first closes the polygon.
            pointer.click(p);
            pointer.click(q);
            pointer.click(p);
            points = coords(picture(p)) + QLatin1Char(' ') + coords(picture(q));
        }
        expected << QStringLiteral("  <area shape=\"%1\" coords=\"%2\" href=\"a\">")
                            .arg(shape, points);
    }
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(filed(), expected);
    QVERIFY(program.errors().texts().isEmpty());
}

// The band's inverted pixels start at the device pixel of the first press and end
// before that of the pointer; a circle's are centred on the first press.
void tst_HiDpi::bandStartsAtThePointer_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<int>("halfSteps");
    QTest::addColumn<QPoint>("from"); // device pixels of the window, from the view's corner
    QTest::addColumn<QPoint>("to");

    QTest::newRow("rect 61,57 to 161,117") << "rect" << 0 << QPoint(61, 57) << QPoint(161, 117);
    QTest::newRow("rect 160,120 to 75,51") << "rect" << 0 << QPoint(160, 120) << QPoint(75, 51);
    QTest::newRow("rect zoom +1 101,77 to 203,141")
            << "rect" << 2 << QPoint(101, 77) << QPoint(203, 141);
    QTest::newRow("circle 151,121 through 181,121")
            << "circle" << 0 << QPoint(151, 121) << QPoint(181, 121);
}

void tst_HiDpi::bandStartsAtThePointer()
{
    QFETCH(QString, shape);
    QFETCH(int, halfSteps);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);

    Program program;
    program.start();
    TfmMain *main = program.main();
    main->move(0, 0);
    acceptModal();
    main->OpenImage(m_coded);
    if (shape == QLatin1String("circle"))
        main->mnSCircle->trigger();
    for (int i = 0; i < halfSteps; ++i)
        main->mnBig->trigger();

    Pointer pointer(main);
    const QPoint corner
            = (QPointF(main->Graph->mapTo(main, QPoint(0, 0))) * pointer.ratio()).toPoint();
    const QPoint p = corner + from;
    const QPoint q = corner + to;
    const QImage before = screenOf(main);
    pointer.click(p);
    pointer.move(q + QPoint(7, 5));
    pointer.move(q);
    const QImage after = screenOf(main);

    // The inverted device pixels' bounds.
    QRect inverted;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if ((after.pixel(x, y) & 0xffffff) == (~before.pixel(x, y) & 0xffffff))
                inverted |= QRect(x, y, 1, 1);
        }
    }
    if (shape == QLatin1String("rect")) {
        const QRect band(QPoint(qMin(p.x(), q.x()), qMin(p.y(), q.y())),
                QSize(qAbs(q.x() - p.x()), qAbs(q.y() - p.y())));
        QCOMPARE(inverted, band);
    } else {
        const QPointF d = pointer.at(q) - pointer.at(p);
        const double r = std::trunc(std::hypot(d.x(), d.y())) * pointer.ratio();
        QVERIFY2(qAbs(inverted.left() - (p.x() - r)) <= 1 && qAbs(inverted.top() - (p.y() - r)) <= 1
                        && qAbs(inverted.right() + 1 - (p.x() + r)) <= 1
                        && qAbs(inverted.bottom() + 1 - (p.y() + r)) <= 1,
                qPrintable(QStringLiteral("inverted %1,%2 %3x%4 around %5 by %6")
                                   .arg(inverted.x())
                                   .arg(inverted.y())
                                   .arg(inverted.width())
                                   .arg(inverted.height())
                                   .arg(coords(p))
                                   .arg(r)));
    }

    // Drawn bit by bit as the pointer moved, the screen shows what a repaint shows.
    main->Graph->repaint();
    QVERIFY(screenOf(main) == after);
}

// The rubber line of a polygon covers the pointer's device pixel and is as wide as
// a logical pixel at least; the next move takes it off again, every pixel of it.
void tst_HiDpi::polygonLineIsALogicalPixelWide()
{
    Program program;
    program.start();
    TfmMain *main = program.main();
    main->move(0, 0);
    acceptModal();
    main->OpenImage(m_coded);
    main->mnSPoly->trigger();

    Pointer pointer(main);
    const QPoint corner
            = (QPointF(main->Graph->mapTo(main, QPoint(0, 0))) * pointer.ratio()).toPoint();
    const QPoint start = corner + QPoint(41, 61);
    const QImage before = screenOf(main);
    pointer.click(start);
    pointer.move(start + QPoint(200, 0));
    const QImage shown = screenOf(main);

    const int x = start.x() + 100;
    QList<int> rows;
    for (int y = start.y() - 6; y <= start.y() + 6; ++y) {
        if ((shown.pixel(x, y) & 0xffffff) == (~before.pixel(x, y) & 0xffffff))
            rows << y;
    }
    QVERIFY2(rows.contains(start.y()), qPrintable(QDebug::toString(rows)));
    QVERIFY2(rows.size() >= pointer.ratio() && rows.size() <= std::ceil(pointer.ratio()),
            qPrintable(QDebug::toString(rows)));

    pointer.move(start + QPoint(0, 200));
    const QImage moved = screenOf(main);
    for (int y = start.y() - 6; y <= start.y() + 6; ++y)
        QCOMPARE(moved.pixel(x, y), before.pixel(x, y));
}

// A picture that fits the screen is shown whole in the fitted window, without
// scroll bars, wherever the window stands (its corner may fall inside a device pixel).
void tst_HiDpi::fitShowsTheWholeView_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QPoint>("position");

    QTest::newRow("400x300 at 0,0") << QSize(400, 300) << QPoint(0, 0);
    QTest::newRow("400x300 at 37,41") << QSize(400, 300) << QPoint(37, 41);
    QTest::newRow("300x200 at 101,67") << QSize(300, 200) << QPoint(101, 67);
    QTest::newRow("640x480 at 3,3") << QSize(640, 480) << QPoint(3, 3);
    QTest::newRow("401x301 at 11,13") << QSize(401, 301) << QPoint(11, 13);
    QTest::newRow("500x375 at 1,1") << QSize(500, 375) << QPoint(1, 1);
    // As wide as the narrowest fitted window holds at 100 %.
    QTest::newRow("narrowest window's width x120 at 5,7") << QSize(-1, 120) << QPoint(5, 7);
}

void tst_HiDpi::fitShowsTheWholeView()
{
    QFETCH(QSize, picture);
    QFETCH(QPoint, position);

    Program program;
    program.start();
    TfmMain *main = program.main();
    main->move(position);
    QApplication::processEvents();
    if (picture.width() < 0)
        picture.setWidth(310 - (main->frameGeometry().width() - main->width()));
    const QSize chrome = main->frameGeometry().size() - main->clientSize();
    const QRect screen = main->screen()->geometry();
    if (position.x() + picture.width() + chrome.width() > screen.right()
            || position.y() + picture.height() + 32 + chrome.height() > screen.bottom())
        QSKIP("the window would not fit the screen: it is cut to it");
    const QString file = writePicture(m_dir.path(), QStringLiteral("fit.png"), picture);
    acceptModal();
    main->OpenImage(file);
    QApplication::processEvents();

    QCOMPARE(main->Graph->size(), picture);
    QVERIFY2(main->ScrollBox1->viewport()->width() >= picture.width()
                    && main->ScrollBox1->viewport()->height() >= picture.height(),
            qPrintable(QStringLiteral("viewport %1x%2, window %3x%4")
                               .arg(main->ScrollBox1->viewport()->width())
                               .arg(main->ScrollBox1->viewport()->height())
                               .arg(main->width())
                               .arg(main->height())));
    QVERIFY(!main->ScrollBox1->horizontalScrollBar()->isVisible());
    QVERIFY(!main->ScrollBox1->verticalScrollBar()->isVisible());
}

// Every window, Qt's file dialogs among them, lies on the screen's free area whole,
// also on a small screen at a large scale.
void tst_HiDpi::windowsFitTheScreen_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("main window") << "main";
    QTest::newRow("tag list") << "tags";
    QTest::newRow("map-name dialog") << "map";
    QTest::newRow("link dialog") << "link";
    QTest::newRow("open dialog") << "open";
    QTest::newRow("link dialog's browse dialog") << "browse";
}

void tst_HiDpi::windowsFitTheScreen()
{
    QFETCH(QString, window);

    Program program;
    program.start();
    TfmMain *main = program.main();
    QRect frame;
    QRect screen;
    const auto measure = [&](QWidget *shown) {
        QTRY_VERIFY_WITH_TIMEOUT(shown->isVisible(), 10000);
        QApplication::processEvents();
        frame = shown->frameGeometry();
        screen = shown->screen()->availableGeometry();
    };
    const auto measureDialog = [&](QDialog *dialog) {
        measure(dialog);
        dialog->reject();
    };
    if (window == QLatin1String("main")) {
        measure(main);
    } else if (window == QLatin1String("tags")) {
        main->mnTagWindow->trigger();
        measure(fmTag);
    } else if (window == QLatin1String("map")) {
        answerModal(measureDialog);
        main->OpenImage(writePicture(m_dir.path(), QStringLiteral("small.png"), QSize(20, 20)));
    } else if (window == QLatin1String("link")) {
        answerModal(measureDialog);
        main->mnSDefault->trigger();
    } else if (window == QLatin1String("open")) {
        answerModal(measureDialog);
        main->dlgOpen->Execute();
    } else {
        // The browse button is pressed from the link dialog's own loop.
        answerModal([](QDialog *link) {
            QTimer::singleShot(0, link, [link] {
                static_cast<TfmHref *>(link)->btnRefClick(nullptr);
                link->reject();
            });
        });
        answerModal(measureDialog);
        main->mnSDefault->trigger();
    }
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY2(screen.contains(frame),
            qPrintable(QStringLiteral("%1,%2 %3x%4 on %5,%6 %7x%8")
                               .arg(frame.x())
                               .arg(frame.y())
                               .arg(frame.width())
                               .arg(frame.height())
                               .arg(screen.x())
                               .arg(screen.y())
                               .arg(screen.width())
                               .arg(screen.height())));
}

QTEST_MAIN(tst_HiDpi)
#include "tst_hidpi.moc"
