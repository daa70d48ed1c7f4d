/*
 * Drives the program's area-drawing tools with real window input and checks what they file and
 * what they paint. Board starts the program, opens a picture, picks the rect, circle or poly tool,
 * and replays short scripts of presses, moves and zoom commands through the main window's QWindow.
 * LinkAnswers queues answers for the link dialog that each finished area opens. The gestures test
 * compares the filed area lines, the pending line, the band's geometry and the anchor after each
 * script. The other tests grab the screen and compare it pixel by pixel with a reference image,
 * with the reference's negative, or with a full repaint; PaintedRegion records what a single move
 * repaints.
 */
#include "MainForm.h"
#include "MenuItem.h"
#include "PictureView.h"
#include "ShapeBand.h"
#include "TagForm.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <cmath>
#include <functional>

using namespace TestSupport;

namespace {

// The program with a picture open and a shape tool chosen. Input goes in through
// the main window's QWindow, as the window system delivers it: to the widget under
// the pointer, with double clicks made by the platform from two presses.
class Board
{
public:
    // Writes a picture of the given size (500 by 400 by default) as photo.png into the program's
    // folder, then opens it with the chosen tool.
    explicit Board(const QString &shape, const QSize &pictureSize = QSize(500, 400))
    {
        m_program.start();
        open(shape, writePicture(m_program.folder(), QStringLiteral("photo.png"), pictureSize));
    }

    // If the save fails, QVERIFY records the failure and returns before anything is opened, so the
    // test that built the Board goes on to fail its own checks.
    Board(const QString &shape, const QImage &picture)
    {
        m_program.start();
        const QString photo = QDir(m_program.folder()).filePath(QStringLiteral("photo.png"));
        QVERIFY(picture.save(photo));
        open(shape, photo);
    }

    TfmMain *main() const { return m_program.main(); }
    PictureView *graph() const { return main()->Graph; }
    Program &program() { return m_program; }

    // Input is sent to the main window, not to the view, so every script point given in view
    // coordinates passes through this mapping first.
    QPoint inWindow(const QPoint &viewPoint) const { return graph()->mapTo(main(), viewPoint); }
    void open(const QString &shape, const QString &photo)
    {
        main()->move(0, 0); // the whole view on the screen
        acceptModal();
        main()->OpenImage(photo);
        // A shape other than "circle" or "poly", such as "rect", triggers no menu item and keeps
        // whichever tool the program starts with.
        if (shape == QLatin1String("circle"))
            main()->mnSCircle->trigger();
        else if (shape == QLatin1String("poly"))
            main()->mnSPoly->trigger();
        // Lets the events that opening and the menu trigger queued be handled before the test
        // sends any input.
        QApplication::processEvents();
    }


    // Steps separated by blanks. "L50,40" a left click at view (50,40), "M" middle,
    // "R" right; "L+" press only, "L-" release only; "LL" a double click; "m50,40"
    // a move (dragging while a button is held); "in", "out" the zoom commands.
    void run(const QString &script)
    {
        // Events go to the QWindow so that the platform routes each one to the widget under the
        // pointer, as real input would be routed.
        QWindow *window = main()->windowHandle();
        // SkipEmptyParts makes an empty script, such as the unzoomed "" of the data tables, a
        // no-op apart from the final processEvents.
        for (const QString &step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("in")) {
                main()->mnBig->trigger();
                continue;
            }
            if (step == QLatin1String("out")) {
                main()->mnSmall->trigger();
                continue;
            }
            // The letters before the first digit form the action: "L+50,40" gives action "L+" and
            // coordinates "50,40", and "RR40,30" gives "RR".
            int digits = 0;
            while (digits < step.size() && !step.at(digits).isDigit())
                ++digits;
            const QString action = step.left(digits);
            const QStringList xy = step.mid(digits).split(QLatin1Char(','));
            // A step without exactly one comma, or with no digits at all, fails here; because run
            // returns void, the failure also skips the remaining steps.
            QVERIFY2(xy.size() == 2, qPrintable(step));
            const QPoint at = inWindow(QPoint(xy.at(0).toInt(), xy.at(1).toInt()));
            // Any first letter other than L or M means the right button; for the move action "m"
            // the chosen button is never used.
            const QChar b = action.at(0);
            const Qt::MouseButton button = b == QLatin1Char('L') ? Qt::LeftButton
                    : b == QLatin1Char('M')                      ? Qt::MiddleButton
                                                                 : Qt::RightButton;
            // The order of checks matters: lowercase "m" is a move, one letter is a click, a '+'
            // or '-' second character is a press or release, and any other second letter ("LL",
            // "MM", "RR") is a double click.
            if (action == QLatin1String("m"))
                QTest::mouseMove(window, at);
            else if (action.size() == 1)
                QTest::mouseClick(window, button, {}, at);
            else if (action.at(1) == QLatin1Char('+'))
                QTest::mousePress(window, button, {}, at);
            else if (action.at(1) == QLatin1Char('-'))
                QTest::mouseRelease(window, button, {}, at);
            else
                QTest::mouseDClick(window, button, {}, at);
        }
        // Handles what the last step queued, so callers can inspect state and the screen as soon
        // as run returns.
        QApplication::processEvents();
    }

    // The area lines filed so far: the document without its first two and last line.
    QStringList filed() const
    {
        QStringList lines = fmTag->TagList->toPlainText().split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines.size() < 3 ? QStringList() : lines.mid(2, lines.size() - 3);
    }

    // The main window as the screen shows it now.
    QImage screen() const
    {
        QApplication::processEvents();
        // grabWindow returns the pixels as they appear on the screen, not a fresh render of the
        // widget, so any partial repaint left behind shows up; processEvents first lets pending
        // paints reach the screen.
        return main()->screen()->grabWindow(main()->winId()).toImage();
    }

    // The part of the view that the scroll box shows, in view coordinates.
    QRect shownView() const { return graph()->visibleRegion().boundingRect(); }

private:
    // Owned by the Board, so the program it started lives exactly as long as the Board does.
    Program m_program;
};

// Answers the link dialogs that an action should open with links a1, a2, ...; a
// dialog beyond those is cancelled and counted.
class LinkAnswers
{
public:
    // Queues answers a1 to aN first, then Spare catch-all answers; answers are used in queue
    // order, so the catch-alls only see dialogs beyond the expected ones.
    explicit LinkAnswers(int expected)
    {
        for (int n = 1; n <= expected; ++n)
            answerLink(QStringLiteral("a%1").arg(n), QString());
        for (int n = 0; n < Spare; ++n)
            answerModal([count = m_unexpected](QDialog *dialog) {
                ++*count;
                dialog->reject();
            });
    }
    // Drops whatever answers were not used so they cannot answer a dialog in the next test row.
    ~LinkAnswers() { dropPendingAnswers(); }

    // Expected dialogs not shown (negative: more were shown than expected).
    int missing() const { return pendingAnswers() - Spare + *m_unexpected; }
    int unexpected() const { return *m_unexpected; }

private:
    // Up to three unexpected dialogs are counted and rejected; a fourth would find no queued
    // answer.
    static constexpr int Spare = 3;
    std::shared_ptr<int> m_unexpected = std::make_shared<int>(0);
};

QString head(const QString &shape, const QString &coords)
{
    // The start of an area line, cut off inside the coords attribute: head("rect", "50,40") gives
    // `  <area shape="rect" coords="50,40`, the form a still-pending area has.
    return QStringLiteral("  <area shape=\"%1\" coords=\"%2").arg(shape, coords);
}

QString line(const QString &shape, const QString &coords, int link)
{
    // Closes coords and adds the link: line("rect", "10,40 50,60", 1) ends with `coords="10,40
    // 50,60" href="a1">`.
    return head(shape, coords) + QStringLiteral("\" href=\"a%1\">").arg(link);
}

QRgb rgb(QRgb pixel)
{
    // Drops the alpha byte so that comparisons see colour only.
    return pixel & 0xffffff;
}

QRgb negative(QRgb pixel)
{
    // Inverts each colour channel with alpha cleared: 0x123456 becomes 0xedcba9.
    return ~pixel & 0xffffff;
}

// The largest difference of the three channels.
int levels(QRgb a, QRgb b)
{
    // For example, 0x102030 against 0x112233 differs by 1, 2 and 3 per channel and gives 3.
    return qMax(
            qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
}

// Compares the shown view with a reference taken before: pixels `inside` must be
// the reference's negative, pixels `outside` the reference itself, and the rest
// (a shape's rim) one of the two, each within `tolerance` levels. Returns the
// first difference, or "".
QString compareView(const Board &board, const QImage &reference, const QImage &shown,
        const std::function<bool(QPoint)> &inside, const std::function<bool(QPoint)> &outside,
        int tolerance = 0)
{
    // Only the part the scroll box shows is checked; both images are window grabs, so each view
    // pixel is looked up at its window position.
    const QRect area = board.shownView();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QPoint v(x, y);
            const QPoint w = board.inWindow(v);
            const QRgb before = rgb(reference.pixel(w));
            const QRgb now = rgb(shown.pixel(w));
            const bool same = levels(now, before) <= tolerance;
            const bool inverted = levels(now, negative(before)) <= tolerance;
            // inside takes precedence when both predicates hold; a pixel in neither, such as a
            // point on a circle's rim, passes if it is unchanged or inverted.
            const bool ok = inside(v) ? inverted : outside(v) ? same : same || inverted;
            if (!ok)
                return QStringLiteral("view %1,%2: was %3, shows %4")
                        .arg(x)
                        .arg(y)
                        .arg(before, 6, 16, QLatin1Char('0'))
                        .arg(now, 6, 16, QLatin1Char('0'));
        }
    }
    // An empty string means every shown pixel matched, which the callers check with QCOMPARE
    // against QString().
    return QString();
}

// Gathers what the view repaints.
class PaintedRegion : public QObject
{
public:
    // Installs itself as an event filter on the view, so region collects every paint event from
    // this point on.
    explicit PaintedRegion(QWidget *view) { view->installEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        // Returning false lets each paint go through; the filter only watches.
        return false;
    }
};

// Where a band of `shape` spanning `bounds` inverts the view: 1 for certain, 0
// for certain not, -1 on a circle's rim, where the pixel grid decides.
int bandAt(const QString &shape, const QRect &bounds, QPoint v)
{
    // QRect::contains includes the last row and column: QRect(10, 40, 40, 20) holds x from 10 to
    // 49 and y from 40 to 59.
    if (shape == QLatin1String("rect"))
        return bounds.contains(v) ? 1 : 0;
    // Worked example: bounds (95, 95, 10, 10) have centre 100,100 and r = 5. Pixel 100,100 lies
    // 0.71 away and gives 1, pixel 104,100 lies 4.5 away and gives -1, and pixel 107,100 lies 7.5
    // away and gives 0.
    const QPointF centre = QRectF(bounds).center();
    const double r = bounds.width() / 2.0;
    const double from = std::hypot(v.x() + 0.5 - centre.x(), v.y() + 0.5 - centre.y());
    return from < r - 1 ? 1 : from > r + 1 ? 0 : -1;
}

// How far the centre of pixel v lies from the line from a to b.
double distanceTo(QPoint v, QPoint a, QPoint b)
{
    const QPointF p(v.x() + 0.5, v.y() + 0.5);
    const QPointF ab = b - a;
    const double length = QPointF::dotProduct(ab, ab);
    // The projection is clamped to the segment, so a pixel beyond an end is measured to that end;
    // a zero-length line measures to a. For v = 60,50 on the line from 50,50 to 150,50, t is 0.105
    // and the distance is 0.5.
    const double t = length == 0 ? 0 : qBound(0.0, QPointF::dotProduct(p - a, ab) / length, 1.0);
    const QPointF nearest = QPointF(a) + t * ab;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

} // namespace

// The press and move handlers, one state-table row at a time.
class tst_Drawing : public QObject
{
    Q_OBJECT
private slots:
    // Each *_data slot fills the table that the test of the same name runs once per row.
    void gestures_data();
    void gestures();
    void bandIsNegative_data();
    void bandIsNegative();
    void polygonLines_data();
    void polygonLines();
    void moveRepaintsOnlyItsChange_data();
    void moveRepaintsOnlyItsChange();
    void movesShowAsRepaintedWhole_data();
    void movesShowAsRepaintedWhole();
    void bandBeforeAnyPicture();
};

void tst_Drawing::gestures_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("filed");
    QTest::addColumn<QString>("pending");
    // The band value `hidden` is a sentinel, compared by value in gestures; it is never a real
    // geometry.
    QTest::addColumn<QRect>("band"); // where theShape is shown, or `hidden`
    QTest::addColumn<QPoint>("anchor");

    const QString rect = QStringLiteral("rect");
    const QString circle = QStringLiteral("circle");
    const QString poly = QStringLiteral("poly");
    // A zero-size rectangle off the view, chosen so that no band a script can produce ever equals
    // it.
    const QRect hidden(-100, -100, 0, 0);

    // Rectangles.
    QTest::newRow("rect 50,40 then 10,60")
            << rect << "L50,40 m10,60 L10,60" << QStringList { line(rect, "10,40 50,60", 1) }
            << QString() << QRect(10, 40, 40, 20) << QPoint(10, 60);
    // Each axis is sorted on its own: pressing 30,90 and then 80,20 files the corners 30,20 and
    // 80,90.
    QTest::newRow("rect 30,90 then 80,20")
            << rect << "L30,90 m80,20 L80,20" << QStringList { line(rect, "30,20 80,90", 1) }
            << QString() << QRect(30, 20, 50, 70) << QPoint(80, 20);
    // Two presses at one point file a zero-size area with the corner repeated and leave a
    // zero-size band.
    QTest::newRow("rect same point twice")
            << rect << "L30,30 L30,30" << QStringList { line(rect, "30,30 30,30", 1) } << QString()
            << QRect(30, 30, 0, 0) << QPoint(30, 30);
    // Middle presses draw just as left presses do.
    QTest::newRow("rect middle presses")
            << rect << "M50,40 m10,60 M10,60" << QStringList { line(rect, "10,40 50,60", 1) }
            << QString() << QRect(10, 40, 40, 20) << QPoint(10, 60);
    // The pointer goes to a press before it is pressed; the band follows it there.
    QTest::newRow("rect middle then left")
            << rect << "M50,40 L10,60" << QStringList { line(rect, "10,40 50,60", 1) } << QString()
            << QRect(10, 40, 40, 20) << QPoint(10, 60);
    QTest::newRow("rect moves and presses over the band")
            << rect << "L100,100 m40,40 L50,50" << QStringList { line(rect, "50,50 100,100", 1) }
            << QString() << QRect(50, 50, 50, 50) << QPoint(50, 50);
    // Two "in" steps make zoom +1, a scale of 2; view 101,51 becomes picture 50,25 and view
    // 201,151 becomes 100,75 because halves are truncated, while the band stays in view
    // coordinates.
    QTest::newRow("rect zoom +1 view 101,51")
            << rect << "in in L101,51 L201,151" << QStringList { line(rect, "50,25 100,75", 1) }
            << QString() << QRect(101, 51, 100, 100) << QPoint(201, 151);
    // One "in" step, zoom +0.5: view 100 maps to picture 70 and view 10 maps to 7, so the mapping
    // divides by the scale and truncates.
    QTest::newRow("rect zoom +0.5 view 100,100")
            << rect << "in L100,100 L10,10" << QStringList { line(rect, "7,7 70,70", 1) }
            << QString() << QRect(10, 10, 90, 90) << QPoint(10, 10);
    // Zoom -1 halves the view, so view 20,30 maps to picture 40,60.
    QTest::newRow("rect zoom -1 view 20,30")
            << rect << "out out L20,30 L40,50" << QStringList { line(rect, "40,60 80,100", 1) }
            << QString() << QRect(20, 30, 20, 20) << QPoint(40, 50);
    // A release does not finish the area; the later move still stretches the band from 50,40 to
    // 70,70.
    QTest::newRow("rect release after first press")
            << rect << "L+50,40 L-50,40 m70,70" << QStringList() << head(rect, "50,40")
            << QRect(50, 40, 20, 30) << QPoint(50, 40);
    // Dragging with the button held behaves like moving; releasing at 40,30 places no second
    // corner.
    QTest::newRow("rect dragged with the button held")
            << rect << "L+10,10 m40,30 L-40,30" << QStringList() << head(rect, "10,10")
            << QRect(10, 10, 30, 20) << QPoint(10, 10);
    // With no area started, moves show no band and leave the anchor at its initial 0,0.
    QTest::newRow("rect moves while idle")
            << rect << "m50,50 m60,70" << QStringList() << QString() << hidden << QPoint(0, 0);
    // A right press during an area drops it without filing anything and moves the anchor to where
    // it was pressed.
    QTest::newRow("rect right press cancels") << rect << "L10,10 m40,30 R40,30" << QStringList()
                                              << QString() << hidden << QPoint(40, 30);
    QTest::newRow("rect right press idle hides the finished band")
            << rect << "L10,10 m40,30 L40,30 R80,80" << QStringList { line(rect, "10,10 40,30", 1) }
            << QString() << hidden << QPoint(80, 80);
    // The third press starts a new area, which stays pending while the band follows the last move.
    QTest::newRow("rect press after a finished one starts anew")
            << rect << "L10,10 L40,30 L60,70 m90,80" << QStringList { line(rect, "10,10 40,30", 1) }
            << head(rect, "60,70") << QRect(60, 70, 30, 10) << QPoint(60, 70);
    // The first corner is kept in picture coordinates through the zoom; the closing press at view
    // 141 maps to picture 99 at zoom +0.5, so the filed corners become 99,99 and 100,100, and the
    // band is gone.
    QTest::newRow("rect zoom in during the area")
            << rect << "L100,100 m150,150 in m160,160 L141,141"
            << QStringList { line(rect, "99,99 100,100", 1) } << QString() << hidden
            << QPoint(141, 141);
    // After zooming out the area is still pending, but the band stays hidden and the anchor does
    // not follow the move.
    QTest::newRow("rect zoom out during the area")
            << rect << "L100,100 m150,150 out m40,40" << QStringList() << head(rect, "100,100")
            << hidden << QPoint(100, 100);

    // Circles.
    QTest::newRow("circle 100,100 to 103,104")
            << circle << "L100,100 m103,104 L103,104"
            << QStringList { line(circle, "100,100 5", 1) } << QString() << QRect(95, 95, 10, 10)
            << QPoint(103, 104);
    // The radius is the truncated distance: from 100,100 to 105,104 the distance is 6.4, so the
    // radius is 6 and the band is a 12-pixel square around the centre; the previous row's distance
    // of exactly 5 gives 5.
    QTest::newRow("circle 100,100 to 105,104")
            << circle << "L100,100 m105,104 L105,104"
            << QStringList { line(circle, "100,100 6", 1) } << QString() << QRect(94, 94, 12, 12)
            << QPoint(105, 104);
    // At zoom +1 the picture centre is 50,50 and the radius is 3, truncated from 6.4 / 2 = 3.2,
    // while the band keeps its view size of 12 pixels.
    QTest::newRow("circle zoom +1 100,100 to 105,104")
            << circle << "in in L100,100 L105,104" << QStringList { line(circle, "50,50 3", 1) }
            << QString() << QRect(94, 94, 12, 12) << QPoint(105, 104);
    QTest::newRow("circle middle presses")
            << circle << "M100,100 m105,104 M105,104"
            << QStringList { line(circle, "100,100 6", 1) } << QString() << QRect(94, 94, 12, 12)
            << QPoint(105, 104);
    QTest::newRow("circle right press cancels")
            << circle << "L100,100 m120,100 R120,100" << QStringList() << QString() << hidden
            << QPoint(120, 100);
    // After two "in" steps, view 210,200 maps to picture 105,100, which is 5 from the centre kept
    // in picture coordinates.
    QTest::newRow("circle zoom in twice during the area")
            << circle << "L100,100 m110,100 in in L210,200"
            << QStringList { line(circle, "100,100 5", 1) } << QString() << hidden
            << QPoint(210, 200);

    // Polygons.
    QTest::newRow("poly closed 6,6 from the first vertex")
            << poly << "L300,50 m400,60 L400,60 m350,140 L350,140 m306,56 L306,56"
            << QStringList { line(poly, "300,50 400,60 350,140", 1) } << QString() << hidden
            << QPoint(306, 56);
    // A press 9 pixels from the first vertex is not close enough to close the polygon, so it
    // becomes a vertex.
    QTest::newRow("poly 9 right of the first vertex")
            << poly << "L300,50 L309,50" << QStringList() << head(poly, "300,50 309,50") << hidden
            << QPoint(309, 50);
    // A press near the first vertex as the second press closes the polygon with one vertex; the
    // closing press itself is not filed.
    QTest::newRow("poly closed as the second press")
            << poly << "L300,50 L305,50" << QStringList { line(poly, "300,50", 1) } << QString()
            << hidden << QPoint(305, 50);
    // Vertices are filed in picture coordinates, 50,50 and 100,50 for view 100,100 and 200,100;
    // the press 6,6 view pixels from the first vertex closes the polygon.
    QTest::newRow("poly zoom +1 closed 6,6") << poly << "in in L100,100 L200,100 L106,106"
                                             << QStringList { line(poly, "50,50 100,50", 1) }
                                             << QString() << hidden << QPoint(106, 106);
    // View 109,100 is picture 54,50 after halving and truncating, and it is added as a vertex.
    QTest::newRow("poly zoom +1 9 right")
            << poly << "in in L100,100 L109,100" << QStringList() << head(poly, "50,50 54,50")
            << hidden << QPoint(109, 100);
    QTest::newRow("poly middle presses")
            << poly << "M300,50 M400,60 M303,52" << QStringList { line(poly, "300,50 400,60", 1) }
            << QString() << hidden << QPoint(303, 52);
    QTest::newRow("poly right press cancels") << poly << "L300,50 L400,60 R10,10" << QStringList()
                                              << QString() << hidden << QPoint(10, 10);
    // After two "in" steps, view 205,205 is picture 102,102, near the first vertex 100,100, so the
    // press closes the polygon.
    QTest::newRow("poly zoom in twice during the area, closed")
            << poly << "L100,100 L200,100 in in L205,205"
            << QStringList { line(poly, "100,100 200,100", 1) } << QString() << hidden
            << QPoint(205, 205);

    // Double clicks: the left one completes in between its two presses.
    QTest::newRow("rect idle double click 12,34")
            << rect << "LL12,34" << QStringList { line(rect, "12,34", 1) } << head(rect, "12,34")
            << QRect(12, 34, 0, 0) << QPoint(12, 34);
    // The first press of the double click starts an area, the double-click event files it with the
    // single point 12,34, and the second press starts a new pending area there.
    QTest::newRow("circle idle double click 12,34")
            << circle << "LL12,34" << QStringList { line(circle, "12,34", 1) }
            << head(circle, "12,34") << QRect(12, 34, 0, 0) << QPoint(12, 34);
    QTest::newRow("poly idle double click 12,34")
            << poly << "LL12,34" << QStringList { line(poly, "12,34", 1) } << head(poly, "12,34")
            << hidden << QPoint(12, 34);
    // The first press adds vertex 350,140, the double click closes and files all three vertices,
    // and the second press begins a new area.
    QTest::newRow("poly double click at a new vertex")
            << poly << "L300,50 L400,60 m350,140 LL350,140"
            << QStringList { line(poly, "300,50 400,60 350,140", 1) } << head(poly, "350,140")
            << hidden << QPoint(350, 140);
    // Here the first press of the double click is the closing press, since it lands near 300,50,
    // so only two vertices are filed before the new area starts.
    QTest::newRow("poly double click beside the first vertex")
            << poly << "L300,50 L400,60 LL303,52" << QStringList { line(poly, "300,50 400,60", 1) }
            << head(poly, "303,52") << hidden << QPoint(303, 52);
    QTest::newRow("rect double click as the second corner")
            << rect << "L10,10 m40,30 LL40,30" << QStringList { line(rect, "10,10 40,30", 1) }
            << head(rect, "40,30") << QRect(40, 30, 0, 0) << QPoint(40, 30);
    // Unlike the left button, a middle double click does not complete anything in between; its two
    // presses file a zero-size rectangle and leave nothing pending.
    QTest::newRow("rect middle double click idle")
            << rect << "MM12,34" << QStringList { line(rect, "12,34 12,34", 1) } << QString()
            << QRect(12, 34, 0, 0) << QPoint(12, 34);
    // A right double click cancels the area just as a single right press does.
    QTest::newRow("rect right double click during the area")
            << rect << "L10,10 m40,30 RR40,30" << QStringList() << QString() << hidden
            << QPoint(40, 30);
    // Two middle presses add 400,60 twice and do not close the polygon.
    QTest::newRow("poly middle double click")
            << poly << "L300,50 MM400,60" << QStringList() << head(poly, "300,50 400,60 400,60")
            << hidden << QPoint(400, 60);
}

void tst_Drawing::gestures()
{
    QFETCH(QString, shape);
    QFETCH(QString, script);
    QFETCH(QStringList, filed);
    QFETCH(QString, pending);
    QFETCH(QRect, band);
    QFETCH(QPoint, anchor);

    Board board(shape);
    // No answer may be left over from opening the picture, so that missing() counts only the
    // answers LinkAnswers queues.
    QCOMPARE(pendingAnswers(), 0);
    // One link dialog is expected for each line the script should file.
    LinkAnswers links(int(filed.size()));
    board.run(script);

    QCOMPARE(links.unexpected(), 0);
    QCOMPARE(links.missing(), 0);
    QCOMPARE(board.filed(), filed);
    QCOMPARE(board.main()->pendingArea, pending);
    ShapeBand *shown = board.main()->theShape;
    // The band must be visible exactly when the row gives a real rectangle rather than the
    // sentinel.
    QCOMPARE(shown->isVisible(), band != QRect(-100, -100, 0, 0));
    if (shown->isVisible())
        QCOMPARE(shown->geometry(), band);
    // Both points must equal the row's anchor, the last point the pointer or a press reached.
    QCOMPARE(board.main()->anchorPoint, QPointF(anchor));
    QCOMPARE(board.main()->lineEndPoint, QPointF(anchor));
    QVERIFY(board.program().errors().texts().isEmpty());
}

// theShape shows the part of the picture it covers as a negative, every pixel
// inverted exactly once, wherever the view is scrolled or however it is zoomed.
void tst_Drawing::bandIsNegative_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QString>("moves");
    QTest::addColumn<QPoint>("pointer");

    const QString rect = QStringLiteral("rect");
    const QString circle = QStringLiteral("circle");
    // An empty zoom script makes run do nothing, which leaves the default scale.
    const QString unzoomed;
    const QSize small(500, 400);
    // Large enough that the scroll positions below can actually be reached.
    const QSize large(1400, 1200);
    // The moves cross to every side of the press before the last one; only the final band may
    // show, with nothing left behind from the earlier ones.
    QTest::newRow("rect 60,50 to 220,170 crossing over")
            << rect << unzoomed << small << QPoint() << QPoint(60, 50)
            << "m300,250 m20,10 m100,200 m250,180" << QPoint(220, 170);
    QTest::newRow("rect right-to-left") << rect << unzoomed << small << QPoint() << QPoint(300, 200)
                                        << "m350,260" << QPoint(120, 90);
    QTest::newRow("circle 200,160 through 260,200")
            << circle << unzoomed << small << QPoint() << QPoint(200, 160) << "m330,160 m210,165"
            << QPoint(260, 200);
    QTest::newRow("rect zoom +0.5") << rect << "in" << small << QPoint() << QPoint(80, 70)
                                    << "m300,300" << QPoint(230, 190);
    QTest::newRow("circle zoom -0.5") << circle << "out" << small << QPoint() << QPoint(150, 130)
                                      << "m200,200" << QPoint(180, 170);
    QTest::newRow("rect scrolled 500,400") << rect << unzoomed << large << QPoint(500, 400)
                                           << QPoint(560, 450) << "m900,800" << QPoint(740, 610);
    QTest::newRow("circle scrolled 300,0") << circle << unzoomed << large << QPoint(300, 0)
                                           << QPoint(500, 200) << "m520,210" << QPoint(560, 250);
}

void tst_Drawing::bandIsNegative()
{
    QFETCH(QString, shape);
    QFETCH(QString, zoom);
    QFETCH(QSize, picture);
    QFETCH(QPoint, scroll);
    QFETCH(QPoint, press);
    QFETCH(QString, moves);
    QFETCH(QPoint, pointer);

    Board board(shape, picture);
    board.run(zoom);
    // Scrolls before the reference grab, so the reference and the band image share one scroll
    // position.
    board.main()->ScrollBox1->horizontalScrollBar()->setValue(scroll.x());
    board.main()->ScrollBox1->verticalScrollBar()->setValue(scroll.y());
    // Proves the view moved as far as asked; a picture too small to scroll that far fails here.
    QCOMPARE(-board.graph()->pos(), scroll);
    // Both points must be visible, or the events would land on another widget.
    QVERIFY(board.shownView().contains(press));
    QVERIFY(board.shownView().contains(pointer));

    const QImage before = board.screen();
    const auto at = [](const QPoint &p) { return QStringLiteral("%1,%2").arg(p.x()).arg(p.y()); };
    // For example, this builds "L60,50 m300,250 m20,10 m100,200 m250,180 m220,170".
    board.run(QStringLiteral("L%1 %2 m%3").arg(at(press), moves, at(pointer)));
    const QImage shown = board.screen();
    // A stretched view is smoothed span by span, so a partial repaint may differ
    // from the full one by a level; the negative is still unmistakable.
    const int tolerance = zoom.isEmpty() ? 0 : 1;

    if (shape == QLatin1String("rect")) {
        // The band rectangle normalized from its two corners: press 300,200 and pointer 120,90
        // give QRect(120, 90, 180, 110), which holds x from 120 to 299.
        const QRect area(qMin(press.x(), pointer.x()), qMin(press.y(), pointer.y()),
                qAbs(pointer.x() - press.x()), qAbs(pointer.y() - press.y()));
        const auto inside = [&](QPoint v) { return area.contains(v); };
        const auto outside = [&](QPoint v) { return !area.contains(v); };
        QCOMPARE(compareView(board, before, shown, inside, outside, tolerance), QString());
    } else {
        const QPointF centre(press);
        const QPointF rim(pointer);
        // Truncated to whole pixels as a filed radius is: press 200,160 and pointer 260,200 are
        // 72.1 apart, giving 72.
        const double r = std::trunc(std::hypot(rim.x() - centre.x(), rim.y() - centre.y()));
        const auto from = [&](QPoint v) {
            return std::hypot(v.x() + 0.5 - centre.x(), v.y() + 0.5 - centre.y());
        };
        // The two-pixel ring between r - 1 and r + 1 belongs to neither predicate, so compareView
        // accepts it either way.
        const auto inside = [&](QPoint v) { return from(v) < r - 1; };
        const auto outside = [&](QPoint v) { return from(v) > r + 1; };
        QCOMPARE(compareView(board, before, shown, inside, outside, tolerance), QString());
    }

    // The right press takes the band away and the picture is whole again.
    board.run(QStringLiteral("R%1").arg(at(pointer)));
    const auto none = [](QPoint) { return false; };
    const auto all = [](QPoint) { return true; };
    QCOMPARE(compareView(board, before, board.screen(), none, all, tolerance), QString());
}

// The polygon's rubber line inverts the pixels it covers; a vertex keeps the edge
// that led to it; every redraw of the view wipes them all.
void tst_Drawing::polygonLines_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("links");
    QTest::addColumn<QString>("pending");

    // Ending with a right press cancels, so no link dialog opens and nothing stays pending.
    QTest::newRow("right press") << "R400,300" << 0 << QString();
    // 52,53 lies near the first vertex 50,50, so this press closes the polygon and opens one link
    // dialog.
    QTest::newRow("closing press") << "L52,53" << 1 << QString();
    // Zooming in and back out keeps the two placed vertices pending but must still clear the drawn
    // lines.
    QTest::newRow("zoom in and out") << "in out" << 0 << head("poly", "50,50 50,150");
}

void tst_Drawing::polygonLines()
{
    QFETCH(QString, ending);
    QFETCH(int, links);
    QFETCH(QString, pending);

    Board board(QStringLiteral("poly"));
    const QImage before = board.screen();
    // Both builders return predicates for an inclusive run of pixels on one row or one column.
    const auto rowOf = [](int y, int x0, int x1) {
        return [=](QPoint v) { return v.y() == y && v.x() >= x0 && v.x() <= x1; };
    };
    const auto columnOf = [](int x, int y0, int y1) {
        return [=](QPoint v) { return v.x() == x && v.y() >= y0 && v.y() <= y1; };
    };
    // Away from the lines and their ends nothing may change.
    const auto awayFrom = [](std::initializer_list<QLine> lines) {
        const QVector<QLine> kept(lines);
        return [kept](QPoint v) {
            for (const QLine &l : kept) {
                const QRect near = QRect(l.p1(), l.p2()).normalized().adjusted(-2, -2, 2, 2);
                if (near.contains(v))
                    return false;
            }
            return true;
        };
    };

    LinkAnswers answers(links);
    // The inverted run is required only from x 53 to 147, leaving the ends 3 pixels of slack; the
    // first line runs from the vertex to the pointer.
    board.run(QStringLiteral("L50,50 m150,50"));
    QCOMPARE(compareView(board, before, board.screen(), rowOf(50, 53, 147),
                     awayFrom({ QLine(50, 50, 150, 50) })),
            QString());

    // The next move takes the first rubber line back.
    board.run(QStringLiteral("m50,150"));
    // Only the vertical line is excluded from the unchanged area now, so any trace of the
    // horizontal line fails the check.
    QCOMPARE(compareView(board, before, board.screen(), columnOf(50, 53, 147),
                     awayFrom({ QLine(50, 50, 50, 150) })),
            QString());

    // A vertex: the edge to it stays while the line from it follows the pointer.
    board.run(QStringLiteral("L50,150 m150,150 m200,150"));
    const auto edges = [&](QPoint v) { return columnOf(50, 53, 147)(v) || rowOf(150, 53, 197)(v); };
    QCOMPARE(compareView(board, before, board.screen(), edges,
                     awayFrom({ QLine(50, 50, 50, 150), QLine(50, 150, 200, 150) })),
            QString());

    // Whichever ending the row uses, it must leave the screen equal to the reference everywhere.
    board.run(ending);
    QCOMPARE(answers.unexpected(), 0);
    QCOMPARE(answers.missing(), 0);
    QCOMPARE(board.main()->pendingArea, pending);
    const auto none = [](QPoint) { return false; };
    const auto all = [](QPoint) { return true; };
    QCOMPARE(compareView(board, before, board.screen(), none, all), QString());
}

// A band move repaints the pixels that enter or leave the band, not the part of
// the view that stays inside or outside it; a rubber line's move repaints a strip
// along the old line and the new.
void tst_Drawing::moveRepaintsOnlyItsChange_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    // A null point means that no single pixel is guaranteed to be left unrepainted.
    QTest::addColumn<QPoint>("kept"); // a pixel that must not be repainted

    const QString rect = QStringLiteral("rect");
    const QString circle = QStringLiteral("circle");
    const QString poly = QStringLiteral("poly");
    QTest::newRow("rect grows") << rect << QString() << QPoint(300, 250) << QPoint(350, 300)
                                << QPoint(150, 150);
    QTest::newRow("rect shrinks, zoom +2")
            << rect << "in in in in" << QPoint(400, 300) << QPoint(250, 200) << QPoint(150, 150);
    // Moving past the anchor flips the band to the other side, so no pixel is sure to be
    // untouched.
    QTest::newRow("rect crosses its corner")
            << rect << QString() << QPoint(300, 250) << QPoint(40, 40) << QPoint();
    QTest::newRow("circle grows") << circle << QString() << QPoint(200, 100) << QPoint(230, 100)
                                  << QPoint(100, 100);
    QTest::newRow("poly line turns") << poly << QString() << QPoint(400, 300) << QPoint(400, 120)
                                     << QPoint(150, 250);
    QTest::newRow("poly line turns, zoom +1.5")
            << poly << "in in in" << QPoint(120, 330) << QPoint(380, 330) << QPoint(300, 150);
}

void tst_Drawing::moveRepaintsOnlyItsChange()
{
    QFETCH(QString, shape);
    QFETCH(QString, zoom);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QPoint, kept);

    Board board(shape);
    board.run(zoom);
    // The press point in view coordinates, used as the start of the rubber line when measuring
    // strips.
    const QPoint anchor(100, 100);
    board.run(QStringLiteral("L100,100 m%1,%2").arg(from.x()).arg(from.y()));
    const QRect before = board.main()->theShape->geometry();
    // Installed after the first move so that only the repaint caused by the second move is
    // recorded.
    PaintedRegion painted(board.graph());
    board.run(QStringLiteral("m%1,%2").arg(to.x()).arg(to.y()));
    const QRect after = board.main()->theShape->geometry();

    // The move must repaint something; an empty region would also pass the per-pixel loop below
    // without checking anything.
    QVERIFY(!painted.region.isEmpty());
    if (!kept.isNull())
        QVERIFY(!painted.region.contains(kept));
    const auto changed = [&](QPoint v) {
        // A strip that holds a line, at most 9 pixels to each side of it.
        if (shape == QLatin1String("poly"))
            return distanceTo(v, anchor, from) <= 9 || distanceTo(v, anchor, to) <= 9;
        const int was = bandAt(shape, before, v);
        const int is = bandAt(shape, after, v);
        // A circle may repaint a few pixels beyond its rim.
        const int rim = shape == QLatin1String("rect") ? 0 : 2;
        const auto nearRim = [&](const QRect &b) {
            return bandAt(shape, b.adjusted(-rim, -rim, rim, rim), v)
                    != bandAt(shape, b.adjusted(rim, rim, -rim, -rim), v);
        };
        // A repainted pixel passes if its state changed, if it sat on the old rim, or if it lies
        // near either rim.
        return was != is || was == -1 || nearRim(before) || nearRim(after);
    };
    // Every pixel of every rectangle in the repainted region must be explained by the change.
    for (const QRect &part : painted.region) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x)
                QVERIFY2(changed(QPoint(x, y)),
                        qPrintable(QStringLiteral("%1,%2 repainted").arg(x).arg(y)));
        }
    }
}

// However the band or the rubber lines came to where they are, the screen shows
// what a repaint of the whole view shows: the pixels they left are the picture
// again, exactly.
void tst_Drawing::movesShowAsRepaintedWhole_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<bool>("translucent");
    QTest::addColumn<QString>("moves");

    const QString rect = QStringLiteral("rect");
    const QString circle = QStringLiteral("circle");
    const QString unzoomed;
    // Growing, shrinking, crossing the first corner, nothing, one pixel; in view
    // coordinates from the top-left corner of the part shown.
    const QString around = QStringLiteral("L200,150 m400,300 m320,240 m90,60 m250,170 m210,330 "
                                          "m201,151 m200,150 m30,20 m180,130 m380,280");
    // With no scroll, the "rect" and "circle" rows move over the whole unscrolled view.
    QTest::newRow("rect") << rect << unzoomed << QPoint() << false << around;
    QTest::newRow("circle") << circle << unzoomed << QPoint() << false << around;
    // The right press and the new start must leave nothing of the cancelled band on the screen.
    QTest::newRow("circle cancelled and started again")
            << circle << unzoomed << QPoint() << false
            << around + QStringLiteral(" R1,1 L200,150 m260,150");
    QTest::newRow("rect zoom +2 scrolled")
            << rect << "in in in in" << QPoint(500, 400) << false << around;
    QTest::newRow("circle zoom +2 scrolled")
            << circle << "in in in in" << QPoint(500, 400) << false << around;
    QTest::newRow("rect zoom +0.5") << rect << "in" << QPoint() << false << around;
    QTest::newRow("circle zoom +1.5") << circle << "in in in" << QPoint() << false << around;
    // Translucent rows check that the view's background under the clear parts is restored
    // correctly as well.
    QTest::newRow("rect translucent picture") << rect << unzoomed << QPoint() << true << around;
    QTest::newRow("circle translucent picture, zoom +1")
            << circle << "in in" << QPoint() << true << around;
    // Vertices at 320,240 and 30,20; the rubber line swings around each.
    const QString lines = QStringLiteral("L200,150 m400,300 m320,240 L320,240 m90,60 m250,170 "
                                         "m210,330 m30,20 L30,20 m380,280 m201,151 m380,40");
    QTest::newRow("poly") << QStringLiteral("poly") << unzoomed << QPoint() << false << lines;
    QTest::newRow("poly zoom +1.5 scrolled")
            << QStringLiteral("poly") << "in in in" << QPoint(300, 200) << false << lines;
}

void tst_Drawing::movesShowAsRepaintedWhole()
{
    QFETCH(QString, shape);
    QFETCH(QString, zoom);
    QFETCH(QPoint, scroll);
    QFETCH(bool, translucent);
    QFETCH(QString, moves);

    // The left half opaque, the right half see-through on the left and clear on the
    // right, so the view's white shows through.
    QImage picture(500, 400, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb colour = patternColor(x, y);
            // Opaque everywhere unless translucent; otherwise x below 250 is opaque, 250 to 399 is
            // half transparent, and 400 onward is clear.
            const int alpha = !translucent || x < 250 ? 255 : x < 400 ? 128 : 0;
            picture.setPixel(x, y, qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha));
        }
    }
    Board board(shape, picture);
    board.run(zoom);
    board.main()->ScrollBox1->horizontalScrollBar()->setValue(scroll.x());
    board.main()->ScrollBox1->verticalScrollBar()->setValue(scroll.y());
    QCOMPARE(-board.graph()->pos(), scroll);
    const QRect area = board.shownView();
    // Every offset in the move scripts is at most 400,330, so all of them fall inside the shown
    // part.
    QVERIFY(area.width() > 400 && area.height() > 330);
    // Offsets each step by the shown part's top-left: with the view scrolled to 500,400,
    // "m400,300" becomes "m900,700". Only the first letter is kept as the action, which suffices
    // for L, m and R.
    QStringList steps = moves.split(QLatin1Char(' '));
    for (QString &step : steps) {
        const QStringList xy = step.mid(1).split(QLatin1Char(','));
        step = step.left(1) + QStringLiteral("%1,%2")
                                      .arg(area.x() + xy.value(0).toInt())
                                      .arg(area.y() + xy.value(1).toInt());
    }
    board.run(steps.join(QLatin1Char(' ')));
    // The shape must still be shown at the end, or the comparison would only test an untouched
    // picture.
    QVERIFY(shape == QLatin1String("poly") ? !board.graph()->invertedLines().isEmpty()
                                           : board.main()->theShape->isVisible());

    // Crops the screen to the shown part so that it lines up pixel for pixel with grabView's
    // render of the same area.
    const QImage shown = board.screen().copy(QRect(board.inWindow(area.topLeft()), area.size()));
    const QImage whole = board.graph()->grabView(area).convertToFormat(shown.format());
    QCOMPARE(shown.size(), whole.size());
    // A view stretched by an odd number of half steps (a scale of a fraction) is
    // smoothed part by part; a level off at most.
    const int tolerance = zoom.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() % 2;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            QVERIFY2(levels(shown.pixel(x, y), whole.pixel(x, y)) <= tolerance,
                    qPrintable(QStringLiteral("view %1,%2: shows %3, a repaint %4")
                                       .arg(area.x() + x)
                                       .arg(area.y() + y)
                                       .arg(rgb(shown.pixel(x, y)), 6, 16, QLatin1Char('0'))
                                       .arg(rgb(whole.pixel(x, y)), 6, 16, QLatin1Char('0'))));
        }
    }
    if (translucent) {
        // The clear part shows white, or its negative inside the band.
        const QRect band = board.main()->theShape->geometry();
        // The view's width over the picture's 500 pixels gives the zoom scale, which maps picture
        // point 450,20 in the clear part into the view.
        const double scale = board.main()->Graph->width() / 500.0;
        const QPoint clear(int(450 * scale), int(20 * scale));
        // The check is skipped when that point is outside the shown part or on a circle's rim,
        // where either colour is possible.
        if (area.contains(clear) && bandAt(shape, band, clear) != -1) {
            const QPoint at = clear - area.topLeft();
            // Inside the band the white shows as its negative, black; outside it shows as white.
            QCOMPARE(rgb(shown.pixel(at)), bandAt(shape, band, clear) ? 0u : 0xffffffu);
        }
    }
}

// Before any picture is opened the band is the negative of the empty canvas.
void tst_Drawing::bandBeforeAnyPicture()
{
    // No Board is used, so no picture is ever opened and the view shows only its empty canvas.
    Program program;
    program.start();
    TfmMain *main = program.main();
    PictureView *graph = main->Graph;
    // The canvas is grabbed before any band exists, to serve as the reference.
    const QImage canvas = graph->grabView(graph->rect());
    // Events go straight to the view widget here, not through the window.
    QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseMove(graph, QPoint(90, 70));
    QApplication::processEvents();
    // A press at 20,30 and the pointer at 90,70 give a 70 by 40 band.
    QCOMPARE(main->theShape->geometry(), QRect(20, 30, 70, 40));

    const QImage shown = main->screen()->grabWindow(main->winId()).toImage();
    const auto at = [&](int x, int y) { return rgb(shown.pixel(graph->mapTo(main, QPoint(x, y)))); };
    // 89,69 is the band's last pixel and is inverted, while 90,70 just outside it and 10,50 to its
    // left are unchanged.
    QCOMPARE(at(50, 50), negative(canvas.pixel(50, 50)));
    QCOMPARE(at(89, 69), negative(canvas.pixel(89, 69)));
    QCOMPARE(at(90, 70), rgb(canvas.pixel(90, 70)));
    QCOMPARE(at(10, 50), rgb(canvas.pixel(10, 50)));
}

// Generates main, which creates the application and runs every slot of tst_Drawing; the moc
// include is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(tst_Drawing)
#include "tst_drawing.moc"
