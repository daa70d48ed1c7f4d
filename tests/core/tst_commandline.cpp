/*
 * Table-driven tests of the command-line helpers. `parse` turns an argument list into a request, a
 * picture and an offending argument, and the usage and version texts are checked. The message
 * builders are tested too: one-line usage errors, the platform `platformFor` picks, and the
 * missing- or unreachable-display lines. Each test slot takes its rows from the matching `_data`
 * slot and feeds them in through a `CommandLine::Environment` filled field by field, not through
 * the process's environment variables.
 */
#include "CommandLine.h"

#include <QtTest>

// What the command line asks for before a window is made, and the window system
// platform chosen for the session the program starts in.
class tst_CommandLine : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void texts();
    void usageError_data();
    void usageError();
    void platform_data();
    void platform();
    void missingDisplay_data();
    void missingDisplay();
    void unreachableDisplay_data();
    void unreachableDisplay();
};

// The rows read as rules. The first plain argument is the picture and later ones are dropped.
// `--help` and `--version` win over a picture in either order. Options match exactly: case counts
// and no `=value` is taken. The first unknown option is the error, even after a picture or before
// `--help`. After `--`, every argument is plain, even `-`, `--` or one that looks like an option.
void tst_CommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("request");
    QTest::addColumn<QString>("picture"); // "<none>" when no picture is named
    QTest::addColumn<QString>("offending");
    const int run = int(CommandLine::Request::Run);
    const int help = int(CommandLine::Request::Help);
    const int version = int(CommandLine::Request::Version);
    const int error = int(CommandLine::Request::UsageError);
    // A marker apart from any real argument, so a named but empty picture (the "an empty argument"
    // row) differs from no picture at all.
    const QString none = QStringLiteral("<none>");
    QTest::newRow("nothing") << QStringList { "zonefold" } << run << none << "";
    QTest::newRow("a picture") << QStringList { "zonefold", "photo.png" } << run << "photo.png"
                               << "";
    QTest::newRow("a Japanese picture")
            << QStringList { "zonefold", "/tmp/写真 1.png" } << run << "/tmp/写真 1.png"
            << "";
    // An empty string still counts as a named picture: `hasPicture` is true and the picture is "".
    QTest::newRow("an empty argument") << QStringList { "zonefold", "" } << run << ""
                                       << "";
    QTest::newRow("two pictures") << QStringList { "zonefold", "a.png", "b.png" } << run << "a.png"
                                  << "";
    QTest::newRow("--help") << QStringList { "zonefold", "--help" } << help << none << "";
    QTest::newRow("-h") << QStringList { "zonefold", "-h" } << help << none << "";
    QTest::newRow("--version") << QStringList { "zonefold", "--version" } << version << none << "";
    QTest::newRow("--help then a picture")
            << QStringList { "zonefold", "--help", "x.png" } << help << none << "";
    QTest::newRow("a picture then --version")
            << QStringList { "zonefold", "x.png", "--version" } << version << none << "";
    QTest::newRow("--bogus") << QStringList { "zonefold", "--bogus" } << error << none << "--bogus";
    QTest::newRow("-x") << QStringList { "zonefold", "-x" } << error << none << "-x";
    QTest::newRow("--HELP") << QStringList { "zonefold", "--HELP" } << error << none << "--HELP";
    QTest::newRow("--help=1") << QStringList { "zonefold", "--help=1" } << error << none
                              << "--help=1";
    // Qt's own `-platform` option is not accepted: it is reported as unknown, with `-platform` as
    // the offending argument rather than its value.
    QTest::newRow("Qt's -platform")
            << QStringList { "zonefold", "-platform", "offscreen" } << error << none << "-platform";
    QTest::newRow("a picture then --bogus")
            << QStringList { "zonefold", "x.png", "--bogus" } << error << none << "--bogus";
    // The first bad option decides the outcome; the later `--help` is never honoured.
    QTest::newRow("--bogus then --help")
            << QStringList { "zonefold", "--bogus", "--help" } << error << none << "--bogus";
    // A lone "-" is refused; `usageError` gives it a message of its own pointing to `--`.
    QTest::newRow("lone -") << QStringList { "zonefold", "-" } << error << none << "-";
    QTest::newRow("-- -odd.png") << QStringList { "zonefold", "--", "-odd.png" } << run
                                 << "-odd.png"
                                 << "";
    QTest::newRow("-- --help") << QStringList { "zonefold", "--", "--help" } << run << "--help"
                               << "";
    QTest::newRow("-- -") << QStringList { "zonefold", "--", "-" } << run << "-"
                          << "";
    // Only the first `--` ends the options; a second one is taken as the picture's name.
    QTest::newRow("-- -- ") << QStringList { "zonefold", "--", "--" } << run << "--"
                            << "";
    QTest::newRow("a picture -- --bogus")
            << QStringList { "zonefold", "x.png", "--", "--bogus" } << run << "x.png"
            << "";
    // A `--` with nothing after it is a plain run with no picture.
    QTest::newRow("-- alone") << QStringList { "zonefold", "--" } << run << none << "";
}

void tst_CommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, request);
    QFETCH(QString, picture);
    QFETCH(QString, offending);
    const CommandLine::Invocation invocation = CommandLine::parse(arguments);
    QCOMPARE(int(invocation.request), request);
    // Maps "no picture" to the same marker the rows use, so one comparison checks both
    // `hasPicture` and `picture`.
    QCOMPARE(invocation.hasPicture ? invocation.picture : QStringLiteral("<none>"), picture);
    QCOMPARE(invocation.offending, offending);
}

void tst_CommandLine::texts()
{
    const QString usage = CommandLine::usage(QStringLiteral("zonefold"));
    QVERIFY(usage.startsWith(QStringLiteral("Usage: zonefold [--] [PICTURE]\n")));
    // Each of these picture suffixes must appear somewhere in the usage text; `QVERIFY2` names the
    // one that is missing.
    for (const char *kind :
            { "bmp", "jpg", "jpeg", "png", "gif", "ico", "wmf", "emf", "tif", "tiff" })
        QVERIFY2(usage.contains(QLatin1String(kind)), kind);
    QVERIFY(usage.endsWith(QLatin1Char('\n')));
    // `ZONEFOLD_VERSION` has to be a string literal, since it is joined to the others at compile
    // time.
    QCOMPARE(CommandLine::version(), QStringLiteral("Zonefold " ZONEFOLD_VERSION "\n"));
}

void tst_CommandLine::usageError_data()
{
    QTest::addColumn<QString>("offending");
    QTest::addColumn<QString>("line");
    // The short usage reminder ends every usage-error line, after the reason.
    const QString usage = QStringLiteral("(usage: zonefold [--] [PICTURE] | --help | --version)\n");
    QTest::newRow("--bogus") << "--bogus"
                             << "zonefold: unknown option '--bogus' " + usage;
    // Whatever the argument holds, the message stays one line.
    QTest::newRow("a new line in it") << "-a\nb\r\tc"
                                      << "zonefold: unknown option '-a?b??c' " + usage;
    QTest::newRow("lone -") << "-"
                            << "zonefold: a picture cannot be read from standard input ('-'); "
                               "a file named - opens with 'zonefold -- -' "
                    + usage;
}

void tst_CommandLine::usageError()
{
    QFETCH(QString, offending);
    QFETCH(QString, line);
    QCOMPARE(CommandLine::usageError(QStringLiteral("zonefold"), offending), line);
}

// An empty `chosen` means `platformFor` leaves the choice to Qt. Rows with QT_QPA_PLATFORM unset
// give "xcb" only when both a Wayland display and DISPLAY are set, with or without the session
// type. Any platform the user names is left as it is.
void tst_CommandLine::platform_data()
{
    QTest::addColumn<QByteArray>("qtPlatform");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("chosen");
    QTest::newRow("X11 session") << QByteArray() << QByteArray("x11") << QByteArray()
                                 << QByteArray(":0") << QByteArray();
    QTest::newRow("Wayland with Xwayland")
            << QByteArray() << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0")
            << QByteArray("xcb");
    QTest::newRow("Wayland display alone")
            << QByteArray() << QByteArray() << QByteArray("wayland-1") << QByteArray(":1")
            << QByteArray("xcb");
    QTest::newRow("Wayland without Xwayland")
            << QByteArray() << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray()
            << QByteArray();
    QTest::newRow("the user's choice")
            << QByteArray("wayland") << QByteArray("wayland") << QByteArray("wayland-0")
            << QByteArray(":0") << QByteArray();
    QTest::newRow("headless") << QByteArray("offscreen") << QByteArray() << QByteArray()
                              << QByteArray() << QByteArray();
    QTest::newRow("no display at all")
            << QByteArray() << QByteArray("tty") << QByteArray() << QByteArray() << QByteArray();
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

void tst_CommandLine::missingDisplay_data()
{
    // The environment as Qt sees it (QT_QPA_PLATFORM after platformFor).
    QTest::addColumn<QByteArray>("qtPlatform");
    QTest::addColumn<QByteArray>("sessionType");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("display");
    // An empty `line` means no message: a window may be tried.
    QTest::addColumn<QString>("line");
    const QString noX11 = QStringLiteral(
            "zonefold: cannot open a window: no X11 display, DISPLAY is not set\n");
    const QString noWayland = QStringLiteral(
            "zonefold: cannot open a window: no Wayland display, WAYLAND_DISPLAY is not set\n");
    // Outside a Wayland session and with no platform named, the missing DISPLAY is what gets
    // reported.
    QTest::newRow("console, nothing set")
            << QByteArray() << QByteArray("tty") << QByteArray() << QByteArray() << noX11;
    QTest::newRow("nothing at all")
            << QByteArray() << QByteArray() << QByteArray() << QByteArray() << noX11;
    QTest::newRow("X11 session") << QByteArray() << QByteArray("x11") << QByteArray()
                                 << QByteArray(":0") << QString();
    // An explicit `xcb` is checked against DISPLAY alone, even with a Wayland display present.
    QTest::newRow("xcb asked, only Wayland") << QByteArray("xcb") << QByteArray()
                                             << QByteArray("wayland-0") << QByteArray() << noX11;
    QTest::newRow("Wayland session without Xwayland")
            << QByteArray() << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray()
            << QString();
    // A Wayland session with WAYLAND_DISPLAY empty still gets no message.
    QTest::newRow("Wayland session, socket found by Qt")
            << QByteArray() << QByteArray("wayland") << QByteArray() << QByteArray() << QString();
    // `wayland` named on a console is checked against WAYLAND_DISPLAY alone; the DISPLAY of ":0"
    // does not help.
    QTest::newRow("wayland asked on a console") << QByteArray("wayland") << QByteArray("tty")
                                                << QByteArray() << QByteArray(":0") << noWayland;
    // A `;` list of platforms fails only when none of them has its variable set.
    QTest::newRow("wayland;xcb, neither")
            << QByteArray("wayland;xcb") << QByteArray() << QByteArray() << QByteArray()
            << QStringLiteral("zonefold: cannot open a window: neither DISPLAY nor "
                              "WAYLAND_DISPLAY is set\n");
    // One platform in the list with its display set is enough.
    QTest::newRow("wayland;xcb, X11 only") << QByteArray("wayland;xcb") << QByteArray()
                                           << QByteArray() << QByteArray(":1") << QString();
    QTest::newRow("offscreen") << QByteArray("offscreen") << QByteArray() << QByteArray()
                               << QByteArray() << QString();
    // Options after the platform's colon are ignored: "xcb:nograb" is checked as `xcb`.
    QTest::newRow("xcb with options")
            << QByteArray("xcb:nograb") << QByteArray() << QByteArray() << QByteArray() << noX11;
}

void tst_CommandLine::missingDisplay()
{
    QFETCH(QByteArray, qtPlatform);
    QFETCH(QByteArray, sessionType);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, display);
    QFETCH(QString, line);
    CommandLine::Environment environment;
    environment.qtPlatform = qtPlatform;
    environment.sessionType = sessionType;
    environment.waylandDisplay = waylandDisplay;
    environment.display = display;
    QCOMPARE(CommandLine::missingDisplay(QStringLiteral("zonefold"), environment), line);
}

// The line names the display a window would have gone to: DISPLAY's value when X11 is chosen,
// WAYLAND_DISPLAY's otherwise, and "wayland-0" when that is empty.
void tst_CommandLine::unreachableDisplay_data()
{
    QTest::addColumn<QByteArray>("qtPlatform");
    QTest::addColumn<QByteArray>("waylandDisplay");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QString>("line");
    // With no Wayland display named and DISPLAY set, X11 is the one reported, even in a Wayland
    // session.
    QTest::newRow("X11 :99") << QByteArray() << QByteArray() << QByteArray(":99")
                             << "zonefold: cannot open a window: the X11 display ':99' cannot be "
                                "reached\n";
    QTest::newRow("Xwayland chosen")
            << QByteArray("xcb") << QByteArray("wayland-0") << QByteArray(":1")
            << "zonefold: cannot open a window: the X11 display ':1' "
               "cannot be reached\n";
    QTest::newRow("Wayland socket") << QByteArray() << QByteArray("wayland-7") << QByteArray()
                                    << "zonefold: cannot open a window: the Wayland display "
                                       "'wayland-7' cannot be reached\n";
    // An empty WAYLAND_DISPLAY is reported under the name "wayland-0".
    QTest::newRow("Wayland, default socket") << QByteArray() << QByteArray() << QByteArray()
                                             << "zonefold: cannot open a window: the Wayland "
                                                "display 'wayland-0' cannot be reached\n";
}

void tst_CommandLine::unreachableDisplay()
{
    QFETCH(QByteArray, qtPlatform);
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(QByteArray, display);
    QFETCH(QString, line);
    CommandLine::Environment environment;
    environment.qtPlatform = qtPlatform;
    // Every row runs in a Wayland session; only the platform and the two display variables change.
    environment.sessionType = QByteArrayLiteral("wayland");
    environment.waylandDisplay = waylandDisplay;
    environment.display = display;
    QCOMPARE(CommandLine::unreachableDisplay(QStringLiteral("zonefold"), environment), line);
}

// No application object is made, so the functions under test run without one.
QTEST_APPLESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
