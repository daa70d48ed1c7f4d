#pragma once

#include <QByteArray>
#include <QString>

// The settings file "Zonefold.ini": its exact text, its place, and the rules for
// reading its values back.
struct Settings
{
    int left = 0;
    int top = 0;
    QString shape = QStringLiteral("rect");
    bool smallLetter = true;
    int tagLeft = 0;
    int tagTop = 0;
    int tagWidth = 0;
    int tagHeight = 0;
    bool tagOpen = false;
};

namespace SettingsFile {

// programFolder already ends with a separator.
QString pathIn(const QString &programFolder);

// Where the settings file lives. A copy run from where it was built or unpacked
// keeps it in its own folder. An installed copy cannot write beside its
// executable, so it keeps it in `userFolder` (the user's configuration folder),
// unless one is already beside the executable.
QString locate(const QString &programFolder, bool installed, const QString &userFolder);

// The user's folder for Zonefold's settings: "zonefold" in $XDG_CONFIG_HOME, or
// in ~/.config when XDG_CONFIG_HOME is unset, empty or relative (the XDG base
// directory rules ignore a relative one, which would depend on the folder the
// program was started in).
QString userFolder(const QString &xdgConfigHome, const QString &home);

// Makes `folder` and whichever of its parents are missing, each readable by its
// owner alone (mode 0700), as the XDG rules ask; folders that exist are left as
// they are. True when `folder` is a folder afterwards.
bool makeFolder(const QString &folder);

// The thirteen lines (fourteen with "TLWOpen = true"), ASCII, CR LF after each.
QByteArray text(const Settings &settings);

// Replaces the file as a whole through a temporary file and a rename, so a crash
// or a full disk never leaves half a file; where the folder takes no new file, an
// existing file is written in place. A name that is (or links to) anything but a
// regular file is left alone. False when it could not be written.
bool write(const QString &path, const Settings &settings);

// A stored value with blanks and control characters removed at both ends.
QString trimmed(const QString &value);
// True when the trimmed value is not empty and begins with `letter` in either case
// ("c" for circle and capital, "p" for poly, "t" for true).
bool startsWith(const QString &value, QChar letter);

} // namespace SettingsFile
