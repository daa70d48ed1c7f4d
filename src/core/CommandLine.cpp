#include "CommandLine.h"

namespace CommandLine {

Request request(const QStringList &arguments)
{
    if (arguments.size() != 2)
        return Request::Run;
    if (arguments.at(1) == QLatin1String("--help"))
        return Request::Help;
    if (arguments.at(1) == QLatin1String("--version"))
        return Request::Version;
    return Request::Run;
}

QString usage(const QString &program)
{
    return QStringLiteral("Usage: %1 [PICTURE]\n"
                          "       %1 --help | --version\n"
                          "\n"
                          "Zonefold writes HTML client-side image maps. PICTURE is opened at start;\n"
                          "it may be a bmp, jpg, jpeg, png, gif, ico, wmf, emf, tif or tiff file.\n")
            .arg(program);
}

QString version()
{
    return QStringLiteral("Zonefold " ZONEFOLD_VERSION "\n");
}

Environment currentEnvironment()
{
    Environment environment;
    environment.qtPlatform = qgetenv("QT_QPA_PLATFORM");
    environment.sessionType = qgetenv("XDG_SESSION_TYPE");
    environment.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    environment.display = qgetenv("DISPLAY");
    return environment;
}

QByteArray platformFor(const Environment &environment)
{
    if (!environment.qtPlatform.isEmpty())
        return {};
    const bool wayland = !environment.waylandDisplay.isEmpty()
            || environment.sessionType.compare("wayland", Qt::CaseInsensitive) == 0;
    if (wayland && !environment.display.isEmpty())
        return QByteArrayLiteral("xcb");
    return {};
}

} // namespace CommandLine
