/*
 * Parses the command line before any Qt application exists and answers help, version and usage
 * errors directly, with exit status 0, 0 and 2. For a run, it picks the Qt platform from the
 * environment, stops with status 1 when no display is usable, passes Qt only the program name and
 * keeps the picture argument for Application. Start-up messages are held under a DisplayGuard, and
 * the forms run inside Application::guard, so a failure there ends in the error box.
 */
#include "Application.h"
#include "CommandLine.h"
#include "DisplayGuard.h"
#include "Forms.h"
#include "MainForm.h"
#include "ZonefoldApplication.h"

#include <QFile>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace {

void print(std::FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s", text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    const QString program = QStringLiteral("zonefold");
    // Started with no argument vector at all, the program still has a name.
    static char fallbackName[] = "zonefold";
    // The array is static and writable because Qt's argv takes char*, and it must outlive the
    // application object built from it.
    char *name = argc > 0 && argv[0] ? argv[0] : fallbackName;
    QStringList arguments { QFile::decodeName(name) };
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    const CommandLine::Invocation invocation = CommandLine::parse(arguments);
    switch (invocation.request) {
    case CommandLine::Request::Help:
        print(stdout, CommandLine::usage(program));
        return 0;
    case CommandLine::Request::Version:
        print(stdout, CommandLine::version());
        return 0;
    case CommandLine::Request::UsageError:
        print(stderr, CommandLine::usageError(program, invocation.offending));
        return 2;
    case CommandLine::Request::Run:
        break;
    }
    CommandLine::Environment environment = CommandLine::currentEnvironment();
    // An empty answer keeps whatever platform the environment already names; a chosen one is also
    // written into `environment` so that missingDisplay judges the platform Qt will actually use.
    const QByteArray platform = CommandLine::platformFor(environment);
    if (!platform.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", platform);
        environment.qtPlatform = platform;
    }
    const QString missing = CommandLine::missingDisplay(program, environment);
    if (!missing.isEmpty()) {
        print(stderr, missing);
        return 1;
    }

    // Qt reads options of its own (-style, -platform, ...) from what it is given:
    // the arguments are this program's alone, so it gets none of them.
    int qtArgc = 1;
    // Qt keeps references to qtArgc and qtArgv, so both must stay alive until the application
    // object is gone, which holds here since they live to the end of main.
    char *qtArgv[] = { name, nullptr };
    QStringList kept { arguments.constFirst() };
    if (invocation.hasPicture)
        kept << invocation.picture;
    Application::setArguments(kept);

    std::optional<DisplayGuard> guard(
            std::in_place, CommandLine::unreachableDisplay(program, environment).toLocal8Bit());
    ZonefoldApplication application(qtArgc, qtArgv);
    // Resetting right after construction reinstalls the earlier message handler and replays what
    // was held, so only construction itself can end in the unreachable-display line.
    guard.reset();
    Application::guard([&] {
        Forms::create();
        if (!fmMain->isVisible())
            fmMain->show();
        application.exec();
    });
    // Reached also when guard caught a failure, so the forms are destroyed either way.
    Forms::destroy();
    return 0;
}
