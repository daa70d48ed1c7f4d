/*
 * Checks ViewGeometry's pure functions with no window: scale turns a zoom step into the factor
 * 2^zoom, viewSize and toPicture convert between picture and view pixels, and distance measures
 * how far apart two presses are. fittedOuterSize and centredOn size and place the main window, and
 * pictureRectOf and anchored map rectangles. Each name_data slot lists rows that the slot of the
 * same name fetches by column and passes to one call, so each row's values must follow the
 * addColumn order. The expected values pin the rules: fractions are truncated toward zero, and
 * overflow clamps to INT_MAX instead of wrapping.
 */
#include "ViewGeometry.h"

#include <QtTest>

#include <cmath>

using namespace ViewGeometry;

class TestViewGeometry : public QObject
{
    Q_OBJECT

private slots:
    void scaleIsExactAtWholeSteps();
    void halfStepsReturnToZero();
    void viewSize_data();
    void viewSize();
    void fits_data();
    void fits();
    void toPicture_data();
    void toPicture();
    void distance_data();
    void distance();
    void distanceOfFractions_data();
    void distanceOfFractions();
    void fittedOuterSize_data();
    void fittedOuterSize();
    void fittedOuterSizeAtScales_data();
    void fittedOuterSizeAtScales();
    void centredOn_data();
    void centredOn();
    void pictureRectOf_data();
    void pictureRectOf();
    void anchored_data();
    void anchored();
};

void TestViewGeometry::scaleIsExactAtWholeSteps()
{
    // Whole steps double or halve exactly, so exact equality on doubles is valid here; half a step
    // must equal std::sqrt(2.0) bit for bit.
    QCOMPARE(scale(0.0f), 1.0);
    QCOMPARE(scale(1.0f), 2.0);
    QCOMPARE(scale(-1.0f), 0.5);
    QCOMPARE(scale(3.0f), 8.0);
    QCOMPARE(scale(0.5f), std::sqrt(2.0));
}

// The zoom moves in half steps of a float; they must add up without drift.
void TestViewGeometry::halfStepsReturnToZero()
{
    float zoom = 0.0f;
    // Forty half steps reach zoom 20, so a 3x3 picture grows by 2^20 to 3145728 per side, which is
    // still within int.
    for (int i = 0; i < 40; ++i)
        zoom += 0.5f;
    QCOMPARE(ViewGeometry::viewSize(QSize(3, 3), zoom), QSize(3 << 20, 3 << 20));
    // 0.5 is exact in binary, so stepping back must land on exactly 0.0f, and the last check
    // confirms that zoom 0 leaves a size untouched.
    for (int i = 0; i < 40; ++i)
        zoom -= 0.5f;
    QCOMPARE(zoom, 0.0f);
    QCOMPARE(ViewGeometry::viewSize(QSize(300, 200), zoom), QSize(300, 200));
}

void TestViewGeometry::viewSize_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<float>("zoom");
    QTest::addColumn<QSize>("expected");

    // Sizes are truncated, not rounded: at +0.5, 300 × 1.41421 = 424.26 gives 424 and 200 ×
    // 1.41421 = 282.84 gives 282; at -0.5, 141.4 gives 141.
    QTest::newRow("300x200 zoom 0") << QSize(300, 200) << 0.0f << QSize(300, 200);
    QTest::newRow("300x200 zoom +0.5") << QSize(300, 200) << 0.5f << QSize(424, 282);
    QTest::newRow("300x200 zoom +1") << QSize(300, 200) << 1.0f << QSize(600, 400);
    QTest::newRow("300x200 zoom -0.5") << QSize(300, 200) << -0.5f << QSize(212, 141);
    QTest::newRow("300x200 zoom +1.5") << QSize(300, 200) << 1.5f << QSize(848, 565);
    QTest::newRow("300x200 zoom -1") << QSize(300, 200) << -1.0f << QSize(150, 100);
    // 1.5 truncates to 1; at -10 a 300 picture becomes 0.29 and so 0, an empty view with no
    // one-pixel minimum.
    QTest::newRow("3x3 zoom -1") << QSize(3, 3) << -1.0f << QSize(1, 1);
    QTest::newRow("300x200 zoom -10") << QSize(300, 200) << -10.0f << QSize(0, 0);
    QTest::newRow("empty picture zoom +1") << QSize(0, 0) << 1.0f << QSize(0, 0);
    // At +40 even the height, 1 × 2^40, passes INT_MAX, so both sides clamp to 2147483647; at
    // +2000 the factor is beyond the double range and the result still clamps.
    QTest::newRow("1x1 zoom +24") << QSize(1, 1) << 24.0f << QSize(16777216, 16777216);
    QTest::newRow("1000x1 zoom +40 saturates")
        << QSize(1000, 1) << 40.0f << QSize(2147483647, 2147483647);
    QTest::newRow("1x1 zoom +2000 saturates")
        << QSize(1, 1) << 2000.0f << QSize(2147483647, 2147483647);
}

void TestViewGeometry::viewSize()
{
    QFETCH(QSize, picture);
    QFETCH(float, zoom);
    QFETCH(QSize, expected);
    QCOMPARE(ViewGeometry::viewSize(picture, zoom), expected);
}

void TestViewGeometry::fits_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("expected");

    // The rows bracket the limit: 16777215 per side fits, while 16777215.9, 16777216, 1e300 and
    // infinity in either dimension do not; zero fits.
    QTest::newRow("0 x 0") << 0.0 << 0.0 << true;
    QTest::newRow("16777215 x 16777215") << 16777215.0 << 16777215.0 << true;
    QTest::newRow("16777215.9 x 1") << 16777215.9 << 1.0 << false;
    QTest::newRow("16777216 x 1") << 16777216.0 << 1.0 << false;
    QTest::newRow("1 x 16777216") << 1.0 << 16777216.0 << false;
    QTest::newRow("1e300 x 1") << 1e300 << 1.0 << false;
    QTest::newRow("inf x 1") << HUGE_VAL << 1.0 << false;
}

void TestViewGeometry::fits()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, expected);
    QCOMPARE(ViewGeometry::fits(width, height), expected);
}

void TestViewGeometry::toPicture_data()
{
    QTest::addColumn<float>("zoom");
    QTest::addColumn<double>("view");
    QTest::addColumn<int>("expected");

    // A view position is divided by the scale and truncated toward zero: at zoom 1, 101 gives 50.5
    // and so 50, and -3 gives -1.5 and so -1, not -2; at zoom 0.5, 100 / 1.41421 = 70.7 gives 70.
    QTest::newRow("zoom 0 view 37") << 0.0f << 37.0 << 37;
    QTest::newRow("zoom 1 view 101") << 1.0f << 101.0 << 50;
    QTest::newRow("zoom 1 view 51") << 1.0f << 51.0 << 25;
    QTest::newRow("zoom 0.5 view 100") << 0.5f << 100.0 << 70;
    QTest::newRow("zoom 0.5 view 99") << 0.5f << 99.0 << 70;
    QTest::newRow("zoom 1.5 view 100") << 1.5f << 100.0 << 35;
    // A negative zoom multiplies: at -1 the scale is 0.5, so 7 becomes 14; at -0.5, 10 / 0.7071 =
    // 14.14 gives 14.
    QTest::newRow("zoom -1 view 7") << -1.0f << 7.0 << 14;
    QTest::newRow("zoom -0.5 view 10") << -0.5f << 10.0 << 14;
    QTest::newRow("zoom 1 view -3") << 1.0f << -3.0 << -1;
    QTest::newRow("zoom 0.5 view -100") << 0.5f << -100.0 << -70;
    // 1000 × 2^40 exceeds int, so the result clamps to INT_MAX.
    QTest::newRow("zoom -40 view 1000 saturates") << -40.0f << 1000.0 << 2147483647;
    // On a scaled screen a position has a fraction, kept to the division.
    QTest::newRow("zoom 0 view 37.5") << 0.0f << 37.5 << 37;
    // Truncating the view position first would change these rows: 7.5 at zoom -1 divides to 15
    // where 7 gives 14, and 100.5 at zoom 0.5 gives 71.06, so 71, where 100 gives 70.
    QTest::newRow("zoom 1 view 101.5") << 1.0f << 101.5 << 50;
    QTest::newRow("zoom 0.5 view 99.5") << 0.5f << 99.5 << 70;
    QTest::newRow("zoom 0.5 view 100.5") << 0.5f << 100.5 << 71;
    QTest::newRow("zoom -1 view 7.5") << -1.0f << 7.5 << 15;
    // A press the window routes to the view, a fraction off its edge.
    QTest::newRow("zoom 0 view -0.5") << 0.0f << -0.5 << 0;
}

void TestViewGeometry::toPicture()
{
    QFETCH(float, zoom);
    QFETCH(double, view);
    QFETCH(int, expected);
    QCOMPARE(ViewGeometry::toPicture(view, scale(zoom)), expected);
}

void TestViewGeometry::distance_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("expected");

    // Euclidean length, truncated: (5,4) gives 6.40 and so 6, (6,6) gives 8.49 and so 8; swapping
    // the points gives the same result.
    QTest::newRow("(100,100) to (103,104)") << QPoint(100, 100) << QPoint(103, 104) << 5;
    QTest::newRow("(100,100) to (105,104), 6.40") << QPoint(100, 100) << QPoint(105, 104) << 6;
    QTest::newRow("(10,10) to (16,16), 8.49") << QPoint(10, 10) << QPoint(16, 16) << 8;
    QTest::newRow("(10,10) to (19,10)") << QPoint(10, 10) << QPoint(19, 10) << 9;
    QTest::newRow("(10,10) to (10,10)") << QPoint(10, 10) << QPoint(10, 10) << 0;
    QTest::newRow("(3,4) to (0,0)") << QPoint(3, 4) << QPoint(0, 0) << 5;
    QTest::newRow("(0,0) to (-6,-6)") << QPoint(0, 0) << QPoint(-6, -6) << 8;
    // Each squared component is 1e10, past int, yet the row expects 141421 from 141421.36, so the
    // sum must be formed in a wider type; a 4e9 span clamps to INT_MAX.
    QTest::newRow("(0,0) to (100000,100000)")
        << QPoint(0, 0) << QPoint(100000, 100000) << 141421;
    QTest::newRow("(-2000000000,0) to (2000000000,0)")
        << QPoint(-2000000000, 0) << QPoint(2000000000, 0) << 2147483647;
}

void TestViewGeometry::distance()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, expected);
    QCOMPARE(ViewGeometry::distance(from, to), expected);
}

// Positions on a scaled screen, measured as they are: rounded first, the first
// would be 9 apart and a polygon's corner, not its closing press.
void TestViewGeometry::distanceOfFractions_data()
{
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<int>("expected");

    // The second row is sqrt(36 + 42.25) = 8.85, truncated to 8; the third is 9.5, truncated to 9.
    QTest::newRow("(50.6,0) to (59.5,0), 8.9") << QPointF(50.6, 0) << QPointF(59.5, 0) << 8;
    QTest::newRow("(50.5,50.5) to (56.5,57), 8.85")
            << QPointF(50.5, 50.5) << QPointF(56.5, 57) << 8;
    QTest::newRow("(10,10) to (19.5,10)") << QPointF(10, 10) << QPointF(19.5, 10) << 9;
}

void TestViewGeometry::distanceOfFractions()
{
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(int, expected);
    QCOMPARE(ViewGeometry::distance(from, to), expected);
}

void TestViewGeometry::fittedOuterSize_data()
{
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("expected");

    // Frame: 8 at the sides and bottom, 50 above (caption bar and menu bar).
    QTest::newRow("view 100x10") << QSize(100, 10) << QPoint(0, 0) << QSize(310, 42 + 58);
    QTest::newRow("view 310x200") << QSize(310, 200) << QPoint(0, 0) << QSize(310, 232 + 58);
    QTest::newRow("view 311x200") << QSize(311, 200) << QPoint(0, 0) << QSize(311 + 16, 232 + 58);
    QTest::newRow("view 0x0") << QSize(0, 0) << QPoint(0, 0) << QSize(310, 32 + 58);
    // With room to spare, the width is the view plus 16: 1016 at x 100; the height is 500 + 90 =
    // 590.
    QTest::newRow("view 1000x500 at 100,100")
        << QSize(1000, 500) << QPoint(100, 100) << QSize(1016, 590);
    // The size is cut to the space from the position to the screen edge: 1920 - 1000 = 920, and
    // 1920 - 1700 = 220 even though 220 is below the 310 minimum.
    QTest::newRow("view 1000x500 at 1000,100, right edge cut")
        << QSize(1000, 500) << QPoint(1000, 100) << QSize(920, 590);
    QTest::newRow("view 200x500 at 1700,100, narrow but cut")
        << QSize(200, 500) << QPoint(1700, 100) << QSize(220, 590);
    // The bottom is cut the same way: 1080 - 100 = 980.
    QTest::newRow("view 1000x2000 at 100,100, bottom cut")
        << QSize(1000, 2000) << QPoint(100, 100) << QSize(1016, 980);
    // 1904 + 16 and 990 + 90 fill 1920x1080 exactly, so nothing is cut.
    QTest::newRow("view 1904x990 at 0,0, exactly the screen")
        << QSize(1904, 990) << QPoint(0, 0) << QSize(1920, 1080);
    // A negative x widens the space to 1920 + 1000 = 2920, which is less than the 3016 wanted.
    QTest::newRow("view 3000x500 at -1000,0, left of the screen")
        << QSize(3000, 500) << QPoint(-1000, 0) << QSize(2920, 590);
    // When the position is already off the screen no cut applies, and the plain 416x390 is kept.
    QTest::newRow("view 400x300 at 2000,1200, past the screen")
        << QSize(400, 300) << QPoint(2000, 1200) << QSize(416, 390);
    // Adding the frame to INT_MAX must not wrap; the screen cut yields 1920x1080.
    QTest::newRow("view 2147483647 square at 0,0")
        << QSize(2147483647, 2147483647) << QPoint(0, 0) << QSize(1920, 1080);
}

void TestViewGeometry::fittedOuterSize()
{
    QFETCH(QSize, view);
    QFETCH(QPoint, position);
    QFETCH(QSize, expected);
    // The margins, the 32 and the 1920x1080 screen are the same for every row; only the view and
    // the position vary.
    QCOMPARE(ViewGeometry::fittedOuterSize(view, 32, position, QMargins(8, 50, 8, 8),
                                           QSize(1920, 1080)),
             expected);
}

// At a fractional scale the client area gets a logical pixel to spare (the window
// system may round it a device pixel short); at whole scales nothing changes.
void TestViewGeometry::fittedOuterSizeAtScales_data()
{
    QTest::addColumn<QSize>("view");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("expected");

    // Frame: 8 at the sides and bottom, 50 above.
    QTest::newRow("view 400x300 at 100 %") << QSize(400, 300) << 1.0 << QSize(416, 390);
    QTest::newRow("view 400x300 at 200 %") << QSize(400, 300) << 2.0 << QSize(416, 390);
    QTest::newRow("view 400x300 at 150 %") << QSize(400, 300) << 1.5 << QSize(417, 391);
    QTest::newRow("view 400x300 at 125 %") << QSize(400, 300) << 1.25 << QSize(417, 391);
    // As wide as the narrowest window holds: it still holds it.
    QTest::newRow("view 294x10 at 175 %") << QSize(294, 10) << 1.75 << QSize(311, 101);
    QTest::newRow("view 200x10 at 175 %") << QSize(200, 10) << 1.75 << QSize(310, 101);
    // The spare pixel would make 1921x1081; the screen cut brings it back to 1920x1080.
    QTest::newRow("view 1904x990 at 150 %, cut to the screen")
            << QSize(1904, 990) << 1.5 << QSize(1920, 1080);
}

void TestViewGeometry::fittedOuterSizeAtScales()
{
    QFETCH(QSize, view);
    QFETCH(double, ratio);
    QFETCH(QSize, expected);
    QCOMPARE(ViewGeometry::fittedOuterSize(
                     view, 32, QPoint(0, 0), QMargins(8, 50, 8, 8), QSize(1920, 1080), ratio),
            expected);
}

void TestViewGeometry::centredOn_data()
{
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("expected");

    // The frame's corner, so that the space above equals the space below.
    QTest::newRow("296x294 on 1280x1024") << QSize(296, 294) << QRect(0, 0, 1280, 1024)
                                          << QPoint(492, 365);
    // Odd leftovers drop the half pixel: 735 / 2 and 883 / 2 give 367 and 441, so the extra pixel
    // falls to the right and below.
    QTest::newRow("545x141 on 1280x1024, odd space")
        << QSize(545, 141) << QRect(0, 0, 1280, 1024) << QPoint(367, 441);
    // A window as high as the screen sits at y 0.
    QTest::newRow("310x1024 on 1280x1024, as high as the screen")
        << QSize(310, 1024) << QRect(0, 0, 1280, 1024) << QPoint(485, 0);
    // On a screen at 1280,0 the origin is added: 1280 + (1600 - 296) / 2 = 1932 and (1200 - 294) /
    // 2 = 453.
    QTest::newRow("296x294 on a screen at 1280,0")
        << QSize(296, 294) << QRect(1280, 0, 1600, 1200) << QPoint(1932, 453);
}

void TestViewGeometry::centredOn()
{
    QFETCH(QSize, outer);
    QFETCH(QRect, screen);
    QFETCH(QPoint, expected);
    QCOMPARE(ViewGeometry::centredOn(outer, screen), expected);
}

void TestViewGeometry::pictureRectOf_data()
{
    QTest::addColumn<QRect>("viewRect");
    QTest::addColumn<float>("zoom");
    QTest::addColumn<QRectF>("expected");

    // Every coordinate and extent is divided by the scale and kept as a fraction: at zoom 2, 3 / 4
    // = 0.75; at zoom -1 they double; a negative origin halves to -2,-4 with no truncation.
    QTest::newRow("10,20 30x40 zoom 0")
        << QRect(10, 20, 30, 40) << 0.0f << QRectF(10, 20, 30, 40);
    QTest::newRow("10,20 30x40 zoom 1")
        << QRect(10, 20, 30, 40) << 1.0f << QRectF(5, 10, 15, 20);
    QTest::newRow("10,20 30x40 zoom -1")
        << QRect(10, 20, 30, 40) << -1.0f << QRectF(20, 40, 60, 80);
    QTest::newRow("0,0 3x3 zoom 2") << QRect(0, 0, 3, 3) << 2.0f << QRectF(0, 0, 0.75, 0.75);
    QTest::newRow("-4,-8 4x8 zoom 1") << QRect(-4, -8, 4, 8) << 1.0f << QRectF(-2, -4, 2, 4);
}

void TestViewGeometry::pictureRectOf()
{
    QFETCH(QRect, viewRect);
    QFETCH(float, zoom);
    QFETCH(QRectF, expected);
    QCOMPARE(ViewGeometry::pictureRectOf(viewRect, scale(zoom)), expected);
}

void TestViewGeometry::anchored_data()
{
    QTest::addColumn<QRect>("design");
    QTest::addColumn<int>("anchors");
    QTest::addColumn<QSize>("parent");
    QTest::addColumn<QRect>("expected");

    const int left = Qt::LeftEdge;
    const int top = Qt::TopEdge;
    const int right = Qt::RightEdge;
    const int bottom = Qt::BottomEdge;

    // The link dialog's controls, designed in a 229x133 client area.
    QTest::newRow("left top, grown")
        << QRect(0, 8, 98, 15) << (left | top) << QSize(329, 183) << QRect(0, 8, 98, 15);
    // 161 + 100 = 261; shrinking to 200 wide gives 161 - 29 = 132.
    QTest::newRow("left top right, grown")
        << QRect(8, 24, 161, 23) << (left | top | right) << QSize(329, 183)
        << QRect(8, 24, 261, 23);
    QTest::newRow("left top right, shrunk")
        << QRect(8, 24, 161, 23) << (left | top | right) << QSize(200, 100)
        << QRect(8, 24, 132, 23);
    // 161 + (20 - 229) = -48, which clamps to a width of 0 instead of turning negative.
    QTest::newRow("left top right, shrunk past its width")
        << QRect(8, 24, 161, 23) << (left | top | right) << QSize(20, 133)
        << QRect(8, 24, 0, 23);
    // Anchored top and right only: x moves from 168 to 268 and the width stays the same.
    QTest::newRow("top right, grown")
        << QRect(168, 24, 57, 25) << (top | right) << QSize(329, 183) << QRect(268, 24, 57, 25);
    QTest::newRow("right bottom, grown")
        << QRect(8, 104, 97, 25) << (right | bottom) << QSize(329, 183)
        << QRect(108, 154, 97, 25);
    // Shrinking moves the rect back: x is 124 - 29 = 95 and y is 104 - 13 = 91.
    QTest::newRow("right bottom, shrunk")
        << QRect(124, 104, 97, 25) << (right | bottom) << QSize(200, 120)
        << QRect(95, 91, 97, 25);
    // Anchored top and bottom, the height grows from 50 to 100.
    QTest::newRow("left top bottom, grown")
        << QRect(8, 24, 100, 50) << (left | top | bottom) << QSize(329, 183)
        << QRect(8, 24, 100, 100);
    QTest::newRow("all four, grown")
        << QRect(8, 24, 100, 50) << (left | top | right | bottom) << QSize(329, 183)
        << QRect(8, 24, 200, 100);
    // With no anchors the rect stays where it was designed, as with left and top.
    QTest::newRow("none, grown")
        << QRect(8, 24, 100, 50) << 0 << QSize(329, 183) << QRect(8, 24, 100, 50);
    QTest::newRow("left top right, same size")
        << QRect(8, 24, 161, 23) << (left | top | right) << QSize(229, 133)
        << QRect(8, 24, 161, 23);
}

void TestViewGeometry::anchored()
{
    QFETCH(QRect, design);
    QFETCH(int, anchors);
    QFETCH(QSize, parent);
    QFETCH(QRect, expected);
    // The int column is turned back into Qt::Edges, since the rows combine the edge flags as plain
    // ints.
    QCOMPARE(ViewGeometry::anchored(design, QSize(229, 133), parent, Qt::Edges(anchors)),
             expected);
}

QTEST_GUILESS_MAIN(TestViewGeometry)
#include "tst_viewgeometry.moc"
