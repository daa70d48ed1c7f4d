/*
 * Supplies the test harness. A Program runs the application's forms in a throwaway folder, with an
 * ErrorRecorder catching every error report. It also keeps a queue of answers for modal dialogs
 * and defines the picture pattern the view tests compare against. Answers are queued through
 * answerModal and its wrappers before the action that opens a dialog; a 5 ms timer, made on first
 * use, hands the oldest answer to the active visible modal dialog. Program's destructor drops
 * unused answers, destroys the forms and clears the arguments and folder it set, so the next
 * Program starts from the same state.
 */
#include "TestSupport.h"

#include "Application.h"
#include "Forms.h"
#include "MainForm.h"
#include "MenuItem.h"
#include "SpeedButton.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QQueue>
#include <QTimer>
#include <QtTest>

namespace TestSupport {

ErrorRecorder::ErrorRecorder()
{
    // Replaces whatever handler was installed. Each report is kept as a caption and text pair, in
    // the order it came.
    Application::setErrorHandler(
            [this](const QString &caption, const QString &text) { m_errors.append({caption, text}); });
}

ErrorRecorder::~ErrorRecorder()
{
    // Cleared because the installed lambda captures this and must not outlive the recorder.
    Application::setErrorHandler({});
}

QStringList ErrorRecorder::texts() const
{
    QStringList result;
    for (const auto &error : m_errors)
        result << error.second;
    return result;
}

Program::Program(const QStringList &arguments, const QByteArray &settings)
    : m_folder(std::make_unique<QTemporaryDir>()),
      m_folderPath(m_folder->path() + QLatin1Char('/')),
      m_errors(std::make_unique<ErrorRecorder>())
{
    Application::initialise();
    Application::setProgramFolder(m_folderPath);
    // The first argument stands for the program's own path inside the temporary folder.
    Application::setArguments(QStringList{m_folderPath + QStringLiteral("zonefold")} + arguments);
    // A null array writes no file; an empty but non-null one writes an empty settings file.
    if (!settings.isNull()) {
        QFile file(settingsPath());
        if (file.open(QIODevice::WriteOnly))
            file.write(settings);
    }
    // The forms are created last, once the folder, arguments and settings are in place.
    Forms::create();
}

Program::~Program()
{
    dropPendingAnswers();
    Forms::destroy();
    Application::setArguments({});
    Application::setProgramFolder({});
}

TfmMain *Program::main() const
{
    return fmMain;
}

void Program::start()
{
    if (!fmMain->isVisible())
        fmMain->show();
    // Lets the show, and any events it queued, be handled before the test goes on.
    QApplication::processEvents();
}

QString Program::settingsPath() const
{
    return m_folderPath + QStringLiteral("Zonefold.ini");
}

bool waitUntilActive(QWidget *window)
{
    // A window counts as active while its owner has the focus: the focus window tells.
    if (!QTest::qWaitFor(
                [window] { return QGuiApplication::focusWindow() == window->windowHandle(); },
                LongWait))
        return false;
    // A line edit, for one, reacts to the activation only from the event loop
    // (deselecting its text unless it has the focus by then).
    QCoreApplication::sendPostedEvents();
    return true;
}

void verifyShapeTool(const TfmMain *main, const QString &shape)
{
    QCOMPARE(main->currentShape, shape);
    QCOMPARE(main->mnSRect->ticked(), shape == QLatin1String("rect"));
    QCOMPARE(main->mnSCircle->ticked(), shape == QLatin1String("circle"));
    QCOMPARE(main->mnSPoly->ticked(), shape == QLatin1String("poly"));
    QCOMPARE(main->btnRect->isDown(), shape == QLatin1String("rect"));
    QCOMPARE(main->btnCircle->isDown(), shape == QLatin1String("circle"));
    QCOMPARE(main->btnPoly->isDown(), shape == QLatin1String("poly"));
}

namespace {
QQueue<std::function<void(QDialog *)>> &answers()
{
    static QQueue<std::function<void(QDialog *)>> queue;
    return queue;
}

QTimer *&watcher()
{
    static QTimer *timer = nullptr;
    return timer;
}

void watchForModal()
{
    // Only one watcher timer is ever made; later calls find it and return.
    if (watcher())
        return;
    watcher() = new QTimer(qApp);
    watcher()->setInterval(5);
    QObject::connect(watcher(), &QTimer::timeout, [] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // The window that shows a slow load's progress asks nothing of the user.
        if (!dialog || !dialog->isVisible() || answers().isEmpty()
                || dialog->objectName() == QLatin1String("LoadProgress"))
            return;
        const auto answer = answers().dequeue();
        answer(dialog);
    });
    watcher()->start();
}
} // namespace

void answerModal(std::function<void(QDialog *)> answer)
{
    answers().enqueue(std::move(answer));
    watchForModal();
}

void acceptModal()
{
    answerModal([](QDialog *dialog) { dialog->accept(); });
}

void answerMapName(const QString &name)
{
    answerModal([name](QDialog *dialog) {
        auto *field = dialog->findChild<QLineEdit *>();
        QVERIFY(field);
        field->setText(name);
        dialog->accept();
    });
}

void answerLink(const QString &href, const QString &target, bool ok)
{
    answerModal([href, target, ok](QDialog *dialog) {
        // Only a direct child is taken, because an editable combo box owns a line edit of its own
        // that findChild would also find.
        auto *field = dialog->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
        auto *combo = dialog->findChild<QComboBox *>();
        QVERIFY(field && combo);
        field->setText(href);
        combo->setEditText(target);
        if (ok)
            dialog->accept();
        else
            dialog->reject();
    });
}

int pendingAnswers()
{
    return answers().size();
}

void dropPendingAnswers()
{
    answers().clear();
}

QRgb patternColor(int x, int y)
{
    // Each channel wraps at 256, so column 37 gives red 259 & 255 = 3.
    return qRgb((x * 7) & 0xff, (y * 5) & 0xff, ((x + y) * 3) & 0xff);
}

QString writePicture(const QString &folder, const QString &fileName, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, patternColor(x, y));
    const QString path = QDir(folder).filePath(fileName);
    const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    // jpeg is written under the jpg format name; any other suffix passes through as the format.
    QImageWriter writer(path, format == "jpeg" ? QByteArray("jpg") : format);
    if (format == "jpg" || format == "jpeg")
        writer.setQuality(100);
    // A failed write only warns, and the path is returned anyway.
    if (!writer.write(image))
        qWarning() << "cannot write" << path << writer.errorString();
    return path;
}

} // namespace TestSupport
