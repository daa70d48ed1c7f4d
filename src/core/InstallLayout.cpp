#include "InstallLayout.h"

#include <QFileInfo>

namespace InstallLayout {
namespace {

bool isProgram(const QString &path)
{
    const QFileInfo file(path);
    return file.isFile() && file.isExecutable();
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
    const QString beside = programFolder + name;
    if (isProgram(beside))
        return beside;
    const QString libexec
            = programFolder + QStringLiteral(ZONEFOLD_LIBEXEC_FROM_BIN "/zonefold/") + name;
    if (isProgram(libexec))
        return libexec;
    if (!installed(programFolder) && isProgram(QStringLiteral(ZONEFOLD_BUILD_DECODER)))
        return QStringLiteral(ZONEFOLD_BUILD_DECODER);
    return QString();
}

} // namespace InstallLayout
