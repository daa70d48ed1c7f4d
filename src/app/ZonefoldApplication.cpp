#include "ZonefoldApplication.h"

#include "Application.h"

ZonefoldApplication::ZonefoldApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The window class and the configuration folder are "zonefold"; the desktop
    // entry is found by its id.
    setApplicationName(QStringLiteral("zonefold"));
    setApplicationVersion(QStringLiteral(ZONEFOLD_VERSION));
    setDesktopFileName(QStringLiteral(ZONEFOLD_APP_ID));
    Application::initialise();
}

bool ZonefoldApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    Application::guard([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
