/*
 * Checks the map name dialog that opening a picture brings up: its window, the place and text of
 * its three controls, how they follow a resize, what Ctrl+A does in its field, and that the name
 * reaches the document however the dialog ends. Every test but anchors opens photo.png through
 * openWith. The handler there runs while the dialog is modal, records what it sees into locals
 * captured by reference, and closes the dialog. The comparisons run only after OpenImage has
 * returned. init gives each test and data row a fresh Program, and cleanup requires that every
 * queued answer was used and that no error text was recorded.
 */
#include "MainForm.h"
#include "MapForm.h"
#include "TagForm.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace TestSupport;

class tst_MapDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void window();
    void controls_data();
    void controls();
    void anchors_data();
    void anchors();
    void selectAll_data();
    void selectAll();
    void nameHoweverClosed_data();
    void nameHoweverClosed();

private:
    // Opens photo.png; `during` acts on the map name dialog while it is open and
    // should close it. A failing check inside leaves it open, so it is closed here.
    void openWith(const std::function<void(TfmMap *)> &during);
    QString mapLine() const;

    // Made in init and destroyed in cleanup, so no main window, document or dialog state carries
    // over from one data row to the next.
    std::unique_ptr<Program> m_program;
};

void tst_MapDialog::init()
{
    m_program = std::make_unique<Program>();
    m_program->start();
    // The tests send keys to the focus widget and compare focus, so the main window must be active
    // before any open.
    QVERIFY(QTest::qWaitForWindowActive(m_program->main(), LongWait));
}

void tst_MapDialog::cleanup()
{
    // An answer still queued here means a modal dialog the test prepared for never appeared.
    QCOMPARE(pendingAnswers(), 0);
    // Any error text the program recorded fails the test, with the texts joined one per line as
    // the failure message.
    QVERIFY2(m_program->errors().texts().isEmpty(),
            qPrintable(m_program->errors().texts().join(QLatin1Char('\n'))));
    m_program.reset();
}

void tst_MapDialog::openWith(const std::function<void(TfmMap *)> &during)
{
    // The offered name for photo.png is photo, which controls and selectAll rely on.
    const QString photo
            = writePicture(m_program->folder(), QStringLiteral("photo.png"), QSize(40, 30));
    answerModal([during](QDialog *dialog) {
        // QVERIFY returns only from this lambda, so a dialog of another type is reported and
        // nothing below runs for it.
        auto *map = qobject_cast<TfmMap *>(dialog);
        QVERIFY(map);
        // during runs only once the dialog is active, since the tests press keys on the focus
        // widget and window compares the focus.
        if (waitUntilActive(map))
            during(map);
        else
            QTest::qFail("the dialog never got the focus", __FILE__, __LINE__);
        // A handler that returned early on a failed check leaves the dialog shown; done(-1) ends
        // its modal loop so OpenImage can return.
        if (map->isVisible())
            map->done(-1);
    });
    // Blocks in the dialog's modal loop, and the handler above runs from inside it.
    m_program->main()->OpenImage(photo);
    // Made for the one open, and gone after it.
    QVERIFY(m_program->main()->findChildren<TfmMap *>().isEmpty());
}

QString tst_MapDialog::mapLine() const
{
    // The document's second line, which after an open holds the map element; value(1) gives an
    // empty string when there are fewer lines.
    return fmTag->TagList->toPlainText().split(QLatin1Char('\n')).value(1);
}

void tst_MapDialog::window()
{
    QString title;
    QSize client;
    QFont font;
    Qt::WindowFlags flags;
    bool centred = false;
    QWidget *focus = nullptr;
    QLineEdit *field = nullptr;
    bool modal = false;
    bool sizeFree = false;
    openWith([&](TfmMap *map) {
        title = map->windowTitle();
        client = map->size();
        font = map->font();
        flags = map->windowFlags();
        // Centred, frame included (a window manager frames it a moment after it shows).
        const QRect screen = map->screen()->geometry();
        // Difference between the left and right gaps and between the top and bottom gaps; for
        // example a left gap of 400 and a right gap of 401 give -1, which is within the one-pixel
        // tolerance allowed below.
        const auto margins = [map, screen] {
            const QRect frame = map->frameGeometry();
            return QPoint((frame.left() - screen.left()) - (screen.right() - frame.right()),
                    (frame.top() - screen.top()) - (screen.bottom() - frame.bottom()));
        };
        // QTRY evaluates margins() again until it passes or LongWait ends; on timeout it returns
        // from the lambda before centred is set.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(margins().x()) <= 1 && qAbs(margins().y()) <= 1, LongWait);
        centred = true;
        focus = QApplication::focusWidget();
        field = map->edMapName;
        modal = map->isModal();
        // Not fixed in size: no maximum, and minimums below the design size of 232 by 91, so the
        // dialog can shrink as well as grow.
        sizeFree = map->maximumSize() == QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)
                && map->minimumWidth() < 232 && map->minimumHeight() < 91;
        map->accept();
    });
    QCOMPARE(title, QStringLiteral("Map Name"));
    QCOMPARE(client, QSize(232, 91));
    QCOMPARE(font.pixelSize(), 15);
    QCOMPARE(font.family(), QStringLiteral("ＭＳ Ｐゴシック"));
    QVERIFY(modal);
    QVERIFY(sizeFree);

    // Only the window type bits are compared here; CustomizeWindowHint with every button hint
    // cleared leaves a frame without a system menu or title bar buttons.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(!(flags & Qt::WindowSystemMenuHint));
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));

    QVERIFY(centred);
    QVERIFY(field);
    // The pointer was taken while the dialog was open, so this shows the line edit had the focus
    // as soon as the dialog became active.
    QCOMPARE(focus, field);
}

void tst_MapDialog::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    // Geometries are design positions inside the 232 by 91 client area; the line edit's caption is
    // its text, the name offered for photo.png.
    QTest::newRow("Label1") << "Label1" << QRect(0, 8, 80, 15) << "マップネーム";
    QTest::newRow("edMapName") << "edMapName" << QRect(8, 27, 217, 23) << "photo"; // offered
    QTest::newRow("BitBtn1") << "BitBtn1" << QRect(72, 56, 75, 25) << "OK";
}

void tst_MapDialog::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QRect seenGeometry;
    QString seenCaption;
    bool shown = false;
    openWith([&](TfmMap *map) {
        QWidget *control = nullptr;
        if (name == QLatin1String("Label1")) {
            control = map->Label1;
            seenCaption = map->Label1->text();
        } else if (name == QLatin1String("edMapName")) {
            control = map->edMapName;
            seenCaption = map->edMapName->text();
        } else {
            control = map->BitBtn1;
            seenCaption = map->BitBtn1->text();
            // Being the default button is what lets Return in the line edit close the dialog, as
            // nameHoweverClosed checks.
            QVERIFY(map->BitBtn1->isDefault());
            QVERIFY(!map->BitBtn1->icon().isNull());
        }
        seenGeometry = control->geometry();
        // Read while the dialog is shown, so false can only mean the control itself is hidden.
        shown = control->isVisible();
        map->accept();
    });
    QCOMPARE(seenGeometry, geometry);
    QCOMPARE(seenCaption, caption);
    QVERIFY(shown);
}

void tst_MapDialog::anchors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // The dialog made 100 wider and 50 higher than its design size.
    QTest::newRow("Label1") << "Label1" << QRect(0, 8, 80, 15);
    // Only the line edit widens, by the full 100 (217 to 317); the button moves right by 100 and
    // down by 50 (72,56 to 172,106), and the label keeps its place.
    QTest::newRow("edMapName") << "edMapName" << QRect(8, 27, 317, 23);
    QTest::newRow("BitBtn1") << "BitBtn1" << QRect(172, 106, 75, 25);
}

void tst_MapDialog::anchors()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    // Made directly rather than through an open, so the test can resize it at will; it is
    // destroyed when the function returns.
    TfmMap map(m_program->main());
    QWidget *control = name == QLatin1String("Label1") ? static_cast<QWidget *>(map.Label1)
            : name == QLatin1String("edMapName")       ? static_cast<QWidget *>(map.edMapName)
                                                       : static_cast<QWidget *>(map.BitBtn1);
    // Taken before the dialog is shown, so the last check proves the control returns to its design
    // geometry when the dialog shrinks back.
    const QRect design = control->geometry();
    map.show();
    QVERIFY(QTest::qWaitForWindowExposed(&map, LongWait));
    // 332 by 141 is the design size 232 by 91 plus 100 and 50; the QTRY waits let the layout
    // follow the resize.
    map.resize(332, 141);
    QTRY_COMPARE_WITH_TIMEOUT(control->geometry(), geometry, LongWait);
    map.resize(232, 91);
    QTRY_COMPARE_WITH_TIMEOUT(control->geometry(), design, LongWait);
}

void tst_MapDialog::selectAll_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("text");
    // With Control held, A selects the whole offered name without changing it, with or without
    // Shift; a plain A adds to photo because the cursor is at the end.
    QTest::newRow("Ctrl+A") << int(Qt::ControlModifier) << "photo"
                            << "photo";
    QTest::newRow("Ctrl+Shift+A") << int(Qt::ControlModifier | Qt::ShiftModifier) << "photo"
                                  << "photo";
    QTest::newRow("A") << 0 << ""
                       << "photoa";
}

void tst_MapDialog::selectAll()
{
    QFETCH(int, modifiers);
    QFETCH(QString, selected);
    QFETCH(QString, text);
    QString seenSelected, seenText;
    openWith([&](TfmMap *map) {
        // Moves the cursor to the end without a selection, so any selection after the key press
        // comes from select-all alone.
        map->edMapName->end(false);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::KeyboardModifiers(modifiers));
        seenSelected = map->edMapName->selectedText();
        seenText = map->edMapName->text();
        map->accept();
    });
    QCOMPARE(seenSelected, selected);
    QCOMPARE(seenText, text);
    // The map line takes the field's text as it stood when the dialog was accepted.
    QCOMPARE(mapLine(), QStringLiteral("<map name=\"%1\">").arg(text));
}

void tst_MapDialog::nameHoweverClosed_data()
{
    QTest::addColumn<QString>("typed"); // over the offered name, after Ctrl+A
    QTest::addColumn<QString>("closing");
    QTest::addColumn<QString>("line");
    QTest::newRow("OK clicked") << "Area 51 "
                                << "click"
                                << "<map name=\"Area 51 \">";
    QTest::newRow("Enter") << "Area 51 "
                           << "Return"
                           << "<map name=\"Area 51 \">";
    // Escape and a window close give the same map line as OK: the name in the field is used
    // however the dialog ends.
    QTest::newRow("Escape") << "Area 51 "
                            << "Escape"
                            << "<map name=\"Area 51 \">";
    QTest::newRow("closed") << "Area 51 "
                            << "close"
                            << "<map name=\"Area 51 \">";
    // An empty typed value skips Ctrl+A, so the offered name photo stays and is kept even after
    // Escape.
    QTest::newRow("Escape, offered name") << ""
                                          << "Escape"
                                          << "<map name=\"photo\">";
    // A backspace after Ctrl+A empties the field, giving a map line with an empty name.
    QTest::newRow("emptied, Enter") << "\b"
                                    << "Return"
                                    << "<map name=\"\">";
}

void tst_MapDialog::nameHoweverClosed()
{
    QFETCH(QString, typed);
    QFETCH(QString, closing);
    QFETCH(QString, line);
    bool closed = false;
    openWith([&](TfmMap *map) {
        QWidget *field = QApplication::focusWidget();
        QCOMPARE(field, map->edMapName);
        // A backspace in the data is a marker, not text to type: it means select all and then
        // erase.
        if (typed == QLatin1String("\b")) {
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Backspace);
        } else if (!typed.isEmpty()) {
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, typed);
        }
        if (closing == QLatin1String("click"))
            QTest::mouseClick(map->BitBtn1, Qt::LeftButton);
        else if (closing == QLatin1String("Return"))
            QTest::keyClick(field, Qt::Key_Return);
        else if (closing == QLatin1String("Escape"))
            QTest::keyClick(field, Qt::Key_Escape);
        else
            map->close();
        // Checked inside the handler, so it shows the chosen way of closing worked, not openWith's
        // own done(-1).
        closed = !map->isVisible();
    });
    QVERIFY(closed);
    QCOMPARE(mapLine(), line);
}

QTEST_MAIN(tst_MapDialog)
#include "tst_mapdialog.moc"
