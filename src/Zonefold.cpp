#include "Application.h"
#include "CommandLine.h"
#include "Forms.h"
#include "MainForm.h"
#include "ZonefoldApplication.h"

#include <QStringList>
#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    switch (CommandLine::request(arguments)) {
    case CommandLine::Request::Help:
        std::fputs(CommandLine::usage(QStringLiteral("zonefold")).toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Request::Version:
        std::fputs(CommandLine::version().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLine::Request::Run:
        break;
    }
    const QByteArray platform = CommandLine::platformFor(CommandLine::currentEnvironment());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);

    ZonefoldApplication application(argc, argv);
    Application::guard([&] {
        Forms::create();
        if (!fmMain->isVisible())
            fmMain->show();
        application.exec();
    });
    Forms::destroy();
    return 0;
}
