#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the command line asks for before any window is made, and the window
// system platform the program runs on.
namespace CommandLine {

enum class Request { Run, Help, Version };

// "--help" or "--version" as the only argument; anything else runs the program
// (a picture is named by its extension, which neither word has).
Request request(const QStringList &arguments);

// The texts printed for them, each ending with a new line.
QString usage(const QString &program);
QString version();

// The platform to ask Qt for, or empty to leave Qt's choice. Windows are placed
// by screen position (centring, the settings file), which a Wayland session does
// not grant its clients: there the program runs through Xwayland when it is
// there (DISPLAY set), unless the user chose a platform (QT_QPA_PLATFORM).
struct Environment
{
    QByteArray qtPlatform;  // QT_QPA_PLATFORM
    QByteArray sessionType; // XDG_SESSION_TYPE
    QByteArray waylandDisplay;
    QByteArray display;
};
Environment currentEnvironment();
QByteArray platformFor(const Environment &environment);

} // namespace CommandLine
