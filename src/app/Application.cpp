/*
 * Keeps the application-wide values in one State created on first use. Each getter falls back to
 * Qt when nothing was set: arguments to QCoreApplication::arguments, the program folder to the
 * executable's folder. settingsPath caches its answer, and setProgramFolder clears that cache so
 * the next call is worked out again from the new folder. initialise loads Qt's Japanese
 * translations only when an application object exists.
 */
#include "Application.h"

#include "Accessibility.h"
#include "InstallLayout.h"
#include "SettingsFile.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace {
struct State
{
    QString title = QStringLiteral("Zonefold");
    QStringList arguments;
    bool argumentsSet = false;
    QString programFolder;
    QString settingsPath;
    Application::ErrorHandler errorHandler;
};

State &state()
{
    // Built on first call, so it is ready whatever order other statics are initialised in.
    static State instance;
    return instance;
}
} // namespace

namespace Application {

void initialise()
{
    setTitle(QStringLiteral("Zonefold"));
    Accessibility::install();
    // The windows ask for the Japanese Windows face; IPA P Gothic has its metrics.
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));

    // The whole interface is Japanese, whatever the system's language.
    const QString qtTranslations = QStringLiteral("qtbase_ja");
    // The object name marks an installed translator, so a second initialise adds none; one that
    // fails to load is deleted rather than installed.
    if (qApp && !qApp->findChild<QTranslator *>(qtTranslations)) {
        auto *translator = new QTranslator(qApp);
        translator->setObjectName(qtTranslations);
        if (translator->load(qtTranslations, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

QFont windowFont(int pixelSize)
{
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(pixelSize);
    return font;
}

QIcon windowIcon()
{
    QIcon icon(QStringLiteral(":/zonefold/zonefold.ico"));
    for (int side : { 48, 64, 128, 256 })
        icon.addFile(QStringLiteral(":/zonefold/icons/%1.png").arg(side), QSize(side, side));
    return icon;
}

QString title()
{
    return state().title;
}

void setTitle(const QString &title)
{
    state().title = title;
}

QStringList arguments()
{
    // The flag tells a list that was set, even an empty one, apart from none set at all.
    return state().argumentsSet ? state().arguments : QCoreApplication::arguments();
}

void setArguments(const QStringList &arguments)
{
    state().arguments = arguments;
    state().argumentsSet = true;
}

QString programFolder()
{
    if (!state().programFolder.isEmpty())
        return state().programFolder;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

void setProgramFolder(const QString &folder)
{
    state().programFolder = folder;
    state().settingsPath.clear();
}

QString settingsPath()
{
    State &s = state();
    if (!s.settingsPath.isEmpty())
        return s.settingsPath;
    // A folder set by setProgramFolder always keeps the settings in that folder, skipping the
    // search that locate does.
    if (!s.programFolder.isEmpty()) {
        s.settingsPath = SettingsFile::pathIn(s.programFolder);
        return s.settingsPath;
    }
    // For example, a copy not found installed keeps its settings beside the executable, while an
    // installed one uses the user folder from XDG_CONFIG_HOME or the home folder.
    s.settingsPath = SettingsFile::locate(programFolder(), InstallLayout::installed(programFolder()),
            SettingsFile::userFolder(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath()));
    return s.settingsPath;
}

void showError(const QString &text)
{
    if (state().errorHandler) {
        state().errorHandler(title(), text);
        return;
    }
    // With no active window the box has no parent.
    QMessageBox box(QMessageBox::Critical, title(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // File names are shown as the user has them: a name that looks like markup is
    // no markup here.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void setErrorHandler(ErrorHandler handler)
{
    state().errorHandler = std::move(handler);
}

} // namespace Application
