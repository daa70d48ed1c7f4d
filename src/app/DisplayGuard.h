#pragma once

#include <QByteArray>

// Held while the application object is made. Qt ends a program whose window
// system cannot be opened with a message of several lines and an abort (status
// 134); under the guard it ends with `line` on standard error and status 1. The
// messages of the attempt (the platform plug-ins' warnings) are kept back
// meanwhile, and passed on once the application object is made.
class DisplayGuard
{
public:
    explicit DisplayGuard(const QByteArray &line);
    ~DisplayGuard();

    DisplayGuard(const DisplayGuard &) = delete;
    DisplayGuard &operator=(const DisplayGuard &) = delete;
};
