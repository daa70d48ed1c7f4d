#include "CommandLine.h"

#include <QtTest>

// What the command line asks for before a window is made, and the window system
// platform chosen for the session the program starts in.
class tst_CommandLine : public QObject
{
    Q_OBJECT
private slots:
    void request_data();
    void request();
    void texts();
    void platform_data();
    void platform();
};

void tst_CommandLine::request_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("request");
    const int run = int(CommandLine::Request::Run);
    QTest::newRow("nothing") << QStringList{"zonefold"} << run;
    QTest::newRow("a picture") << QStringList{"zonefold", "photo.png"} << run;
    QTest::newRow("--help") << QStringList{"zonefold", "--help"} << int(CommandLine::Request::Help);
    QTest::newRow("--version") << QStringList{"zonefold", "--version"}
                               << int(CommandLine::Request::Version);
    // Only as the one argument; otherwise the first argument is the picture.
    QTest::newRow("--help then more") << QStringList{"zonefold", "--help", "x.png"} << run;
    QTest::newRow("picture then --help") << QStringList{"zonefold", "x.png", "--help"} << run;
    QTest::newRow("-h") << QStringList{"zonefold", "-h"} << run;
    QTest::newRow("--HELP") << QStringList{"zonefold", "--HELP"} << run;
}

void tst_CommandLine::request()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, request);
    QCOMPARE(int(CommandLine::request(arguments)), request);
}

void tst_CommandLine::texts()
{
    const QString usage = CommandLine::usage(QStringLiteral("zonefold"));
    QVERIFY(usage.startsWith(QStringLiteral("Usage: zonefold [PICTURE]\n")));
    for (const char *kind : {"bmp", "jpg", "jpeg", "png", "gif", "ico", "wmf", "emf", "tif", "tiff"})
        QVERIFY2(usage.contains(QLatin1String(kind)), kind);
    QVERIFY(usage.endsWith(QLatin1Char('\n')));
    QCOMPARE(CommandLine::version(), QStringLiteral("Zonefold " ZONEFOLD_VERSION "\n"));
}

void tst_CommandLine::platform_data()
{
    QTest::addColumn<QByteArray>("qtPlatform");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("chosen");
    QTest::newRow("X11 session") << QByteArray() << QByteArray("x11") << QByteArray()
                                 << QByteArray(":0") << QByteArray();
    QTest::newRow("Wayland with Xwayland") << QByteArray() << QByteArray("wayland")
                                           << QByteArray("wayland-0") << QByteArray(":0")
                                           << QByteArray("xcb");
    QTest::newRow("Wayland display alone") << QByteArray() << QByteArray() << QByteArray("wayland-1")
                                           << QByteArray(":1") << QByteArray("xcb");
    QTest::newRow("Wayland without Xwayland") << QByteArray() << QByteArray("wayland")
                                              << QByteArray("wayland-0") << QByteArray()
                                              << QByteArray();
    QTest::newRow("the user's choice") << QByteArray("wayland") << QByteArray("wayland")
                                       << QByteArray("wayland-0") << QByteArray(":0")
                                       << QByteArray();
    QTest::newRow("headless") << QByteArray("offscreen") << QByteArray() << QByteArray()
                              << QByteArray() << QByteArray();
    QTest::newRow("no display at all") << QByteArray() << QByteArray("tty") << QByteArray()
                                       << QByteArray() << QByteArray();
}

void tst_CommandLine::platform()
{
    QFETCH(QByteArray, qtPlatform);
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, chosen);
    CommandLine::Environment environment;
    environment.qtPlatform = qtPlatform;
    environment.sessionType = sessionType;
    environment.waylandDisplay = waylandDisplay;
    environment.display = display;
    QCOMPARE(CommandLine::platformFor(environment), chosen);
}

QTEST_APPLESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
