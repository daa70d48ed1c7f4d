#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the command line asks for before any window is made, and the window
// system platform the program runs on.
namespace CommandLine {

enum class Request { Run, Help, Version, UsageError };

struct Invocation
{
    Request request = Request::Run;
    QString picture; // Run: the picture to open at start
    bool hasPicture = false;
    QString offending; // UsageError: the argument that is not understood
};

// The arguments as the usual conventions read them: before a "--", an argument
// that starts with "-" is an option ("-h", "--help", "--version"; any other is a
// usage error, as is a lone "-", since a picture cannot come from standard input).
// The first argument that is not an option, or the first after "--", names the
// picture; further arguments are ignored. The first option decides.
Invocation parse(const QStringList &arguments);

// The texts printed for them, each ending with a new line. The usage error is
// one line, for standard error.
QString usage(const QString &program);
QString version();
QString usageError(const QString &program, const QString &offending);

// The platform to ask Qt for, or empty to leave Qt's choice. Windows are placed
// by screen position (centring, the settings file), which a Wayland session does
// not grant its clients: there the program runs through Xwayland when it is
// there (DISPLAY set), unless the user chose a platform (QT_QPA_PLATFORM).
struct Environment
{
    QByteArray qtPlatform; // QT_QPA_PLATFORM
    QByteArray sessionType; // XDG_SESSION_TYPE
    QByteArray waylandDisplay;
    QByteArray display;
};
Environment currentEnvironment();
QByteArray platformFor(const Environment &environment);

// One line for standard error when no platform that could be used has a display
// to connect to (no DISPLAY for X11, no WAYLAND_DISPLAY outside a Wayland
// session); empty when there is one, or when the platform needs none. The
// environment's qtPlatform is what Qt will be asked for.
QString missingDisplay(const QString &program, const Environment &environment);

// The line for a display that is named but cannot be opened.
QString unreachableDisplay(const QString &program, const Environment &environment);

} // namespace CommandLine
