/*
 * Reads the command line into one request, builds the texts printed for it, and picks or explains
 * the window system platform from environment variables. parse walks the arguments once; usage,
 * version and usageError give the printed texts, with printable keeping an argument's control
 * characters off the line. currentEnvironment captures four variables, and platformFor,
 * missingDisplay and unreachableDisplay read only that captured Environment.
 */
#include "CommandLine.h"

namespace CommandLine {

Invocation parse(const QStringList &arguments)
{
    Invocation invocation;
    bool options = true;
    // Starts at 1, since index 0 is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (options && argument == QLatin1String("--")) {
            options = false;
            continue;
        }
        // A lone "-" starts with '-', so it is a usage error; after "--" the same text becomes the
        // picture.
        if (options && argument.startsWith(QLatin1Char('-'))) {
            if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
                invocation.request = Request::Help;
            else if (argument == QLatin1String("--version"))
                invocation.request = Request::Version;
            else
                invocation.request = Request::UsageError;
            // The first option wins over a picture already seen: "a.png --help" gives Help with no
            // picture, and "a.png b.png --x" gives UsageError, because options stay live after the
            // picture.
            invocation.offending = invocation.request == Request::UsageError ? argument : QString();
            invocation.picture.clear();
            invocation.hasPicture = false;
            return invocation;
        }
        // Only the first non-option is kept; later ones are skipped but still pass through the
        // option check above.
        if (!invocation.hasPicture) {
            invocation.picture = argument;
            invocation.hasPicture = true;
        }
    }
    return invocation;
}

QString usage(const QString &program)
{
    return QStringLiteral(
            "Usage: %1 [--] [PICTURE]\n"
            "       %1 --help | --version\n"
            "\n"
            "Zonefold writes HTML client-side image maps. PICTURE is opened at start;\n"
            "it may be a bmp, jpg, jpeg, png, gif, ico, wmf, emf, tif or tiff file.\n"
            "After --, no argument is an option: %1 -- -name.png opens -name.png.\n"
            "\n"
            "  -h, --help   print this usage and exit\n"
            "  --version    print the version and exit\n")
            .arg(program);
}

QString version()
{
    // ZONEFOLD_VERSION must expand to a string literal, joined at compile time with the text
    // around it.
    return QStringLiteral("Zonefold " ZONEFOLD_VERSION "\n");
}

namespace {

// Whatever the argument holds, the message stays on one line.
QString printable(const QString &text)
{
    QString out = text;
    // Each control character and each Unicode line or paragraph separator becomes '?', so "-a\nb"
    // prints as "-a?b".
    for (QChar &c : out) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
                || c == QChar::ParagraphSeparator)
            c = QLatin1Char('?');
    }
    return out;
}

QString shortUsage(const QString &program)
{
    return QStringLiteral("usage: %1 [--] [PICTURE] | --help | --version").arg(program);
}

} // namespace

QString usageError(const QString &program, const QString &offending)
{
    // A lone "-" gets its own message pointing at the "--" form instead of "unknown option".
    if (offending == QLatin1String("-"))
        return QStringLiteral("%1: a picture cannot be read from standard input ('-'); "
                              "a file named - opens with '%1 -- -' (%2)\n")
                .arg(program, shortUsage(program));
    return QStringLiteral("%1: unknown option '%2' (%3)\n")
            .arg(program, printable(offending), shortUsage(program));
}

Environment currentEnvironment()
{
    Environment environment;
    // qgetenv gives an empty array for an unset variable, so unset and set-but-empty look the same
    // to the functions below.
    environment.qtPlatform = qgetenv("QT_QPA_PLATFORM");
    environment.sessionType = qgetenv("XDG_SESSION_TYPE");
    environment.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    environment.display = qgetenv("DISPLAY");
    return environment;
}

namespace {

bool waylandSession(const Environment &environment)
{
    return environment.sessionType.compare("wayland", Qt::CaseInsensitive) == 0;
}

} // namespace

QByteArray platformFor(const Environment &environment)
{
    // A platform the user chose is left to Qt unchanged.
    if (!environment.qtPlatform.isEmpty())
        return {};
    const bool wayland = !environment.waylandDisplay.isEmpty() || waylandSession(environment);
    // For example, XDG_SESSION_TYPE=Wayland (compared ignoring case) with DISPLAY=":0" gives
    // "xcb"; without DISPLAY the result is empty and Qt picks Wayland itself.
    if (wayland && !environment.display.isEmpty())
        return QByteArrayLiteral("xcb");
    return {};
}

QString missingDisplay(const QString &program, const Environment &environment)
{
    // Qt's own choice without QT_QPA_PLATFORM: Wayland in a Wayland session, with
    // X11 to fall back on, and X11 elsewhere. A list tries each in turn.
    QList<QByteArray> platforms = environment.qtPlatform.split(';');
    // Splitting an empty value gives one empty entry, so Qt's default list is put in its place.
    if (environment.qtPlatform.isEmpty())
        platforms = waylandSession(environment) ? QList<QByteArray> { "wayland", "xcb" }
                                                : QList<QByteArray> { "xcb" };
    bool needsX11 = false;
    bool needsWayland = false;
    for (QByteArray platform : platforms) {
        // "name:options" passes options to the platform.
        const qsizetype colon = platform.indexOf(':');
        // " xcb:foo " becomes "xcb".
        platform = (colon < 0 ? platform : platform.left(colon)).trimmed();
        // Any one usable entry ends the search with no message; a message comes only when every
        // entry lacks its display.
        if (platform == "xcb") {
            if (!environment.display.isEmpty())
                return {};
            needsX11 = true;
        } else if (platform.startsWith("wayland")) {
            // In a Wayland session Qt finds the compositor's usual socket itself.
            if (!environment.waylandDisplay.isEmpty() || waylandSession(environment))
                return {};
            needsWayland = true;
        } else if (!platform.isEmpty()) {
            return {}; // offscreen, vnc, eglfs, ...: no display server needed
        }
    }
    QString what;
    if (needsX11 && needsWayland)
        what = QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
    else if (needsWayland)
        what = QStringLiteral("no Wayland display, WAYLAND_DISPLAY is not set");
    else
        what = QStringLiteral("no X11 display, DISPLAY is not set");
    return QStringLiteral("%1: cannot open a window: %2\n").arg(program, what);
}

QString unreachableDisplay(const QString &program, const Environment &environment)
{
    // Only the first entry is looked at; startsWith below also matches "wayland:options" without
    // removing the options.
    const QByteArray platform = environment.qtPlatform.split(';').constFirst();
    // With no platform chosen, an unset DISPLAY means Qt went for Wayland.
    const bool wayland = platform.startsWith("wayland")
            || (environment.qtPlatform.isEmpty() && environment.display.isEmpty());
    if (wayland) {
        // With WAYLAND_DISPLAY unset the message names "wayland-0".
        const QByteArray name = environment.waylandDisplay.isEmpty()
                ? QByteArrayLiteral("wayland-0")
                : environment.waylandDisplay;
        return QStringLiteral("%1: cannot open a window: the Wayland display '%2' cannot be "
                              "reached\n")
                .arg(program, printable(QString::fromLocal8Bit(name)));
    }
    return QStringLiteral("%1: cannot open a window: the X11 display '%2' cannot be reached\n")
            .arg(program, printable(QString::fromLocal8Bit(environment.display)));
}

} // namespace CommandLine
