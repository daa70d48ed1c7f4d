/*
 * Keeps the settings every decoding job reads in one function-local static, and runs a single job
 * to its end for callers that want only the finished picture. The program path is looked up on
 * first use, so a path given earlier with setProgram wins.
 */
#include "DecoderProcess.h"

#include "DecoderJob.h"
#include "InstallLayout.h"

#include <QCoreApplication>

namespace DecoderProcess {
namespace {

struct Settings
{
    QString program;
    int timeLimit = 30000;
    QString misbehaviour;
};

Settings &settings()
{
    static Settings instance;
    return instance;
}

} // namespace

QString program()
{
    // An empty path, whether never set or set to empty, is looked up again on each call next to
    // the application binary.
    if (settings().program.isEmpty()) {
        settings().program = InstallLayout::decoderProgram(
                QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    }
    return settings().program;
}

void setProgram(const QString &path)
{
    settings().program = path;
}

int timeLimit()
{
    return settings().timeLimit;
}

void setTimeLimit(int milliseconds)
{
    settings().timeLimit = milliseconds;
}

void setMisbehaviour(const QString &what)
{
    settings().misbehaviour = what;
}

QString misbehaviour()
{
    return settings().misbehaviour;
}

LoadedPicture decode(int fd, const QString &extension, const QString &name)
{
    DecoderJob job(fd, extension, name);
    // The job's result is returned by value, so the caller's copy outlives the job destroyed on
    // return.
    job.waitForFinished();
    return job.result();
}

} // namespace DecoderProcess
