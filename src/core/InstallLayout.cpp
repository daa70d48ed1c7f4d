/*
 * Locates the decoder program relative to the application's folder. It accepts the program only
 * when the file and the folder it lies in are owned by root or the current user and writable by
 * neither group nor others.
 */
#include "InstallLayout.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace InstallLayout {
namespace {

bool ownedSafely(const struct stat &info)
{
    return (info.st_uid == 0 || info.st_uid == geteuid()) && !(info.st_mode & (S_IWGRP | S_IWOTH));
}

} // namespace

bool installed(const QString &programFolder)
{
    return QFileInfo::exists(programFolder
            + QStringLiteral(ZONEFOLD_DATA_FROM_BIN "/applications/" ZONEFOLD_APP_ID ".desktop"));
}

QString decoderProgram(const QString &programFolder)
{
    const QString name = QStringLiteral("zonefold-decoder");
    for (const QString &candidate :
            { programFolder + name,
                    programFolder + QStringLiteral(ZONEFOLD_LIBEXEC_FROM_BIN "/zonefold/") + name }) {
        // The first candidate that exists decides: if it fails the check, the result is empty even
        // when the second one exists.
        if (QFileInfo::exists(candidate))
            return trustedProgram(candidate) ? candidate : QString();
    }
    return QString();
}

bool trustedProgram(const QString &path)
{
    // Judged by what the name leads to: the file itself and the folder it lies in.
    char *real = realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real)
        return false;
    const QByteArray file(real);
    std::free(real);
    // The folder is everything before the last '/'; for a file directly under root, keeping at
    // least one character leaves '/'.
    const QByteArray folder = file.left(qMax(1, int(file.lastIndexOf('/'))));
    struct stat program {};
    struct stat parent {};
    return stat(file.constData(), &program) == 0 && S_ISREG(program.st_mode)
            && (program.st_mode & S_IXUSR) && ownedSafely(program)
            && stat(folder.constData(), &parent) == 0 && S_ISDIR(parent.st_mode)
            && ownedSafely(parent);
}

} // namespace InstallLayout
