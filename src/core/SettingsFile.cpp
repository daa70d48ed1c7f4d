#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsFile {

QString pathIn(const QString &programFolder)
{
    return programFolder + QStringLiteral("Zonefold.ini");
}

QString locate(const QString &programFolder, bool installed, const QString &userFolder)
{
    const QString beside = pathIn(programFolder);
    const QFileInfo file(beside);
    if (!installed || file.exists() || file.isSymLink())
        return beside;
    return QDir(userFolder).filePath(QStringLiteral("Zonefold.ini"));
}

QString userFolder(const QString &xdgConfigHome, const QString &home)
{
    const QString base = QDir::isAbsolutePath(xdgConfigHome)
            ? xdgConfigHome
            : QDir(home).filePath(QStringLiteral(".config"));
    return QDir::cleanPath(base + QStringLiteral("/zonefold"));
}

bool makeFolder(const QString &folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    // From the top down: each missing folder made by this user, owner-only.
    qsizetype next = 0;
    while (next >= 0) {
        next = clean.indexOf(QLatin1Char('/'), next + 1);
        const QByteArray part = QFile::encodeName(next < 0 ? clean : clean.left(next));
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat status = {};
    return ::stat(QFile::encodeName(clean).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

QByteArray text(const Settings &settings)
{
    QByteArray out;
    const auto line = [&out](const QByteArray &content) { out += content + "\r\n"; };
    line("[MainWindow]");
    line("");
    line("Left = " + QByteArray::number(settings.left));
    line("Top = " + QByteArray::number(settings.top));
    line("Shape = " + settings.shape.toLatin1());
    line(settings.smallLetter ? "Letter = Small" : "Letter = Capital");
    line("");
    line("[TagListWindow]");
    line("");
    line("TLWLeft = " + QByteArray::number(settings.tagLeft));
    line("TLWTop = " + QByteArray::number(settings.tagTop));
    line("TLWWidth = " + QByteArray::number(settings.tagWidth));
    line("TLWHeight = " + QByteArray::number(settings.tagHeight));
    if (settings.tagOpen)
        line("TLWOpen = true");
    return out;
}

namespace {

enum class Outcome { Written, Failed, NoTemporaryFile };

// The whole file replaced at once through a temporary file beside it and a rename,
// so a crash or a full disk never leaves half a file.
Outcome writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Unbuffered, so a short write on a full disk shows in what write() returns;
    // a buffered flush would pass it over and commit the cut-off file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Outcome::NoTemporaryFile;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        file.commit(); // removes the temporary file
        return Outcome::Failed;
    }
    if (file.commit())
        return Outcome::Written;
    // The folder let the temporary file in but not the rename (a sticky folder
    // and a file of another owner): the file itself may still take the text.
    return file.error() == QFileDevice::RenameError ? Outcome::NoTemporaryFile : Outcome::Failed;
}

// The text written over the existing file: for a file the user may write in a
// folder where nothing new may be made.
bool writeInPlace(const QString &path, const QByteArray &bytes)
{
    // Non-blocking: should a FIFO have taken the file's place, opening it without
    // a reader fails at once instead of waiting.
    const int fd = ::open(
            QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status = {};
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    qsizetype done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? n : 0;
    }
    ok = ok && ::ftruncate(fd, off_t(bytes.size())) == 0;
    return ::close(fd) == 0 && ok;
}

} // namespace

bool write(const QString &path, const Settings &settings)
{
    const QByteArray bytes = text(settings);
    // Only a regular file is ever replaced or written, also where the name is a
    // link: never a device, a FIFO or a folder (written over, /dev/null would stop
    // being a device; opened, a FIFO without a reader would hold up the close).
    struct stat status = {};
    const bool exists = ::stat(QFile::encodeName(path).constData(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode))
        return false;
    // A link stays a link: its target takes the new text.
    const QString target = exists ? QFileInfo(path).canonicalFilePath() : path;
    switch (writeAtomically(target, bytes)) {
    case Outcome::Written:
        return true;
    case Outcome::Failed:
        return false;
    case Outcome::NoTemporaryFile:
        break;
    }
    return exists && writeInPlace(target, bytes);
}

QString trimmed(const QString &value)
{
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && value.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && value.at(end - 1).unicode() <= 0x20)
        --end;
    return value.mid(begin, end - begin);
}

bool startsWith(const QString &value, QChar letter)
{
    const QString t = trimmed(value);
    return !t.isEmpty() && t.at(0).toLower() == letter.toLower();
}

} // namespace SettingsFile
