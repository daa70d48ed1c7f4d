/*
 * Tests the tag list window (fmTag) and how the main window mirrors its state, using the Program
 * test harness from TestSupport. Each test starts a fresh Program, then drives fmTag->TagList, the
 * main window's btnTag button and its Tags menu (mnTag, mnTagWindow, mnTagCopy) with simulated
 * keys and clicks. The tests pin down this behaviour: the button follows the window at once, but
 * the mnTagWindow check mark only catches up when the Tags menu opens. The copy, cut and drag
 * tests require that LF line breaks leave as CRLF. The copy tests seed the clipboard with "before"
 * so that an unchanged clipboard can be told apart from a copy.
 */
#include "HrefForm.h"
#include "MainForm.h"
#include "Memo.h"
#include "MenuItem.h"
#include "SpeedButton.h"
#include "TagForm.h"
#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

using namespace TestSupport;

namespace {

// Sample text with three LF-terminated lines. The first line is 55 characters, so the second
// line's '<' is at offset 56 and the third line's '<' is at 71; the selection offsets used below
// count from these.
const QString Document
        = QStringLiteral("<img src=\"a.png\" usemap=\"#a\" width=4 height=3 border=0>\n"
                         "<map name=\"a\">\n"
                         "</map>\n");
// Document with each LF replaced by CRLF, which is the form expected on the clipboard.
const QString DocumentCrLf
        = QStringLiteral("<img src=\"a.png\" usemap=\"#a\" width=4 height=3 border=0>\r\n"
                         "<map name=\"a\">\r\n"
                         "</map>\r\n");

// Returns whether the window became active within LongWait, so callers can wrap it in QVERIFY.
bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, LongWait);
}

// Sends the key to the given widget, which decides which shortcut or handler sees it: the main
// window, the tag list or a dialog field.
void pressCtrlC(QWidget *target)
{
    QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
}

// Shows the tag window behind the program's back, so that the main window's
// mirrors of it lag as they do after any outside change.
void showTagWindowQuietly()
{
    // Calls show() directly instead of going through btnTag or the menu, so btnTag and mnTagWindow
    // are not updated.
    fmTag->show();
    QVERIFY(QTest::qWaitForWindowExposed(fmTag, LongWait));
}

// Builds a settings file with CRLF line endings whose TagListWindow section sets TLWOpen to True
// or False.
QByteArray settingsWithTagWindow(bool open)
{
    return QByteArray("[TagListWindow]\r\nTLWOpen = ") + (open ? "True" : "False") + "\r\n";
}

} // namespace

class tst_TagList : public QObject
{
    Q_OBJECT
private slots:
    // Run by QtTest after every test function.
    void cleanup();

    void window();
    void longLineScrollsSideways();

    void mirrorsAtStartUp_data();
    void mirrorsAtStartUp();
    void tagsMenuOpenedBringsCheckMarkInLine_data();
    void tagsMenuOpenedBringsCheckMarkInLine();
    void closeBoxRaisesButtonOnly();
    void minimisedComesBackNormal_data();
    void minimisedComesBackNormal();

    void copyFromMainWindowTakesWholeDocument_data();
    void copyFromMainWindowTakesWholeDocument();
    void copyFromTagWindowTakesSelection_data();
    void copyFromTagWindowTakesSelection();
    void copyInModalDialogStaysInField();
    void everyRouteOutGivesCrLf_data();
    void everyRouteOutGivesCrLf();

    void selectAll_data();
    void selectAll();
    void tabInsertsTab();
};

void tst_TagList::cleanup()
{
    // Discards modal answers that were queued but never used, so they cannot answer a dialog in a
    // later test.
    dropPendingAnswers();
}

void tst_TagList::window()
{
    Program program;
    program.start();
    QVERIFY(fmTag->isHidden());
    // The expected title is compared literally.
    QCOMPARE(fmTag->windowTitle(), QStringLiteral("タグリスト"));
    QCOMPARE(fmTag->windowType(), Qt::Tool);
    QVERIFY(fmTag->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(fmTag->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(fmTag->windowFlags() & Qt::WindowMaximizeButtonHint));
    fmTag->show();
    QVERIFY(QTest::qWaitForWindowExposed(fmTag, LongWait));
    // The expected default size and font pixel size.
    QCOMPARE(fmTag->size(), QSize(543, 116));
    QCOMPARE(fmTag->font().pixelSize(), 15);

    QPlainTextEdit *list = fmTag->TagList;
    // The text control fills the whole client area.
    QCOMPARE(list->geometry(), fmTag->rect());
    QCOMPARE(list->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(!list->isReadOnly());
    QVERIFY(list->toPlainText().isEmpty());

    // Resizable, and the text follows the window.
    fmTag->resize(700, 300);
    // Lets the resize be processed before the size and geometry are read back.
    QApplication::processEvents();
    QCOMPARE(fmTag->size(), QSize(700, 300));
    QCOMPARE(list->geometry(), QRect(0, 0, 700, 300));

    // Closing only hides: the text and the size stay.
    list->setPlainText(Document);
    // close() returns true but only hides the window. The show() below then finds the text and the
    // size unchanged.
    QVERIFY(fmTag->close());
    QVERIFY(fmTag->isHidden());
    fmTag->show();
    QCOMPARE(list->toPlainText(), Document);
    QCOMPARE(fmTag->size(), QSize(700, 300));
}

void tst_TagList::longLineScrollsSideways()
{
    Program program;
    program.start();
    showTagWindowQuietly();
    // A single line far wider than the window: the prefix plus 300 'x' characters.
    const QString line = QStringLiteral("  <area shape=\"rect\" coords=\"0,0 10,10\" href=\"")
            + QString(300, QLatin1Char('x')) + QStringLiteral(".html\">");
    fmTag->TagList->setPlainText(line);
    QApplication::processEvents();
    QCOMPARE(fmTag->TagList->document()->blockCount(), 1);
    // With NoWrap the one block stays one layout line, so the overflow has to show up as
    // horizontal scroll range.
    QCOMPARE(fmTag->TagList->document()->firstBlock().layout()->lineCount(), 1);
    QVERIFY(fmTag->TagList->horizontalScrollBar()->maximum() > 0);
}

void tst_TagList::mirrorsAtStartUp_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("shown");
    // An empty settings byte array stands for starting without a settings file, which leaves the
    // window hidden.
    QTest::newRow("no settings file") << QByteArray() << false;
    QTest::newRow("settings TLWOpen = True") << settingsWithTagWindow(true) << true;
    QTest::newRow("settings TLWOpen = False") << settingsWithTagWindow(false) << false;
}

void tst_TagList::mirrorsAtStartUp()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, shown);

    // The settings bytes are passed as the second argument to Program.
    Program program({}, settings);
    program.start();
    TfmMain *main = program.main();
    // All three mirrors must agree with the window right after start-up.
    QCOMPARE(fmTag->isVisible(), shown);
    QCOMPARE(main->mnTagWindow->ticked(), shown);
    QCOMPARE(main->btnTag->isDown(), shown);
}

void tst_TagList::tagsMenuOpenedBringsCheckMarkInLine_data()
{
    QTest::addColumn<QString>("how");
    // Both rows open the Tags menu: Alt+T as its accelerator, and Ctrl+C as a shortcut that runs
    // through it.
    QTest::newRow("Alt+T") << "Alt+T";
    QTest::newRow("Ctrl+C") << "Ctrl+C";
}

void tst_TagList::tagsMenuOpenedBringsCheckMarkInLine()
{
    QFETCH(QString, how);

    Program program;
    program.start();
    TfmMain *main = program.main();
    QVERIFY(activate(main));
    // Showing the window quietly leaves mnTagWindow unticked, which is the lag the menu opening
    // has to correct.
    showTagWindowQuietly();
    QVERIFY(activate(main));
    QVERIFY(!main->mnTagWindow->ticked());

    if (how == QLatin1String("Alt+T")) {
        QTest::keyClick(main, Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(main->mnTag->isVisible(), LongWait);
        main->mnTag->close();
    } else {
        pressCtrlC(main);
    }
    QVERIFY(main->mnTagWindow->ticked());
    QVERIFY(!main->btnTag->isDown()); // the button is not brought in line here

    // Hidden behind the program's back again: the next opening clears the mark.
    fmTag->hide();
    QVERIFY(main->mnTagWindow->ticked());
    // Emitting aboutToShow stands in for opening the menu; the window is now hidden, so the mark
    // clears.
    emit main->mnTag->aboutToShow();
    QVERIFY(!main->mnTagWindow->ticked());
}

void tst_TagList::closeBoxRaisesButtonOnly()
{
    Program program;
    program.start();
    TfmMain *main = program.main();
    // A click on btnTag shows the window and leaves the button down.
    QTest::mouseClick(main->btnTag, Qt::LeftButton);
    QVERIFY(fmTag->isVisible());
    QVERIFY(main->btnTag->isDown());

    QVERIFY(fmTag->close()); // what the close box does
    QVERIFY(!fmTag->isVisible());
    QVERIFY(!main->btnTag->isDown());
    QVERIFY(main->mnTagWindow->ticked()); // lags until the menu is opened

    // The second click shows the window again; the mark was still ticked and stays so.
    QTest::mouseClick(main->btnTag, Qt::LeftButton);
    QVERIFY(fmTag->isVisible());
    QVERIFY(main->btnTag->isDown());
    QVERIFY(main->mnTagWindow->ticked());
}

void tst_TagList::minimisedComesBackNormal_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("btnTag") << true;
    QTest::newRow("Tags > Show tag window") << false;
}

// Minimised by the user, the tag list is off the screen: its button comes up, and
// showing it brings it back in its normal state with one command.
void tst_TagList::minimisedComesBackNormal()
{
    QFETCH(bool, byButton);
    Program program;
    program.start();
    TfmMain *main = program.main();
    QTest::mouseClick(main->btnTag, Qt::LeftButton);
    QVERIFY(fmTag->isVisible());

    // Minimising makes the button come up at once.
    fmTag->showMinimized();
    QVERIFY(!main->btnTag->isDown());
    // Opening the menu sees the window as not shown and clears the mark.
    emit main->mnTag->aboutToShow();
    QVERIFY(!main->mnTagWindow->ticked());

    // Either route is a single command that must restore the window to its normal state and set
    // both mirrors again.
    if (byButton)
        QTest::mouseClick(main->btnTag, Qt::LeftButton);
    else
        main->mnTagWindow->trigger();
    QVERIFY(fmTag->isVisible());
    QVERIFY(!fmTag->isMinimized());
    QVERIFY(main->btnTag->isDown());
    QVERIFY(main->mnTagWindow->ticked());
}

void tst_TagList::copyFromMainWindowTakesWholeDocument_data()
{
    QTest::addColumn<bool>("tagWindowShown");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("copied");
    // The copy from the main window always converts LF to CRLF, whether or not the tag window is
    // shown.
    QTest::newRow("tag window hidden") << false << Document << DocumentCrLf;
    QTest::newRow("tag window shown") << true << Document << DocumentCrLf;
    // Hand-edited text without a final line break gets no CRLF added at the end.
    QTest::newRow("edited by hand, no last line break")
            << true << QStringLiteral("<map>\n\t<area>") << QStringLiteral("<map>\r\n\t<area>");
    // An empty document still replaces "before" with empty text.
    QTest::newRow("empty document") << false << QString() << QString();
}

void tst_TagList::copyFromMainWindowTakesWholeDocument()
{
    QFETCH(bool, tagWindowShown);
    QFETCH(QString, document);
    QFETCH(QString, copied);

    Program program;
    program.start();
    TfmMain *main = program.main();
    fmTag->TagList->setPlainText(document);
    if (tagWindowShown) {
        QTest::mouseClick(main->btnTag, Qt::LeftButton);
        QVERIFY(activate(fmTag));
        // While fmTag is active mnTagCopy reports tag 1; once the main window is active below it
        // must report 0.
        QCOMPARE(main->mnTagCopy->tag(), 1);
        // A selection in the tag list does not matter once the main window is active.
        fmTag->TagList->selectAll();
    }
    QVERIFY(activate(main));
    QCOMPARE(main->mnTagCopy->tag(), 0);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    pressCtrlC(main);
    QCOMPARE(QApplication::clipboard()->text(), copied);
    // Even for the empty document, the clipboard must hold text data.
    QVERIFY(QApplication::clipboard()->mimeData()->hasText());
    // The copy must not report any error through the harness.
    QVERIFY(program.errors().texts().isEmpty());
}

void tst_TagList::copyFromTagWindowTakesSelection_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("copied");
    // An empty selection (5 to 5) copies nothing, so the clipboard keeps "before".
    QTest::newRow("nothing selected") << 5 << 5 << QStringLiteral("before");
    // Offsets 1 to 4 in the first line select "img".
    QTest::newRow("part of a line") << 1 << 4 << QStringLiteral("img");
    // Offsets 57 to 72 run from just after the second line's '<' to just after the third line's
    // '<', crossing one line break, which leaves as CRLF.
    QTest::newRow("across lines") << 57 << 72 << QStringLiteral("map name=\"a\">\r\n<");
}

void tst_TagList::copyFromTagWindowTakesSelection()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, copied);

    Program program;
    program.start();
    TfmMain *main = program.main();
    fmTag->TagList->setPlainText(Document);
    showTagWindowQuietly();
    QVERIFY(activate(fmTag));
    fmTag->TagList->setFocus();
    // With the tag window active, mnTagCopy reports tag 1, so Ctrl+C copies the selection instead
    // of the whole document.
    QCOMPARE(main->mnTagCopy->tag(), 1);
    QTextCursor cursor = fmTag->TagList->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    fmTag->TagList->setTextCursor(cursor);
    QVERIFY(!main->mnTagWindow->ticked());

    QApplication::clipboard()->setText(QStringLiteral("before"));
    pressCtrlC(fmTag->TagList);
    QCOMPARE(QApplication::clipboard()->text(), copied);
    // The key went through the main menu, whose opening brings the mark in line.
    QVERIFY(main->mnTagWindow->ticked());
    // Copying leaves the text unchanged.
    QCOMPARE(fmTag->TagList->toPlainText(), Document);
}

void tst_TagList::copyInModalDialogStaysInField()
{
    Program program;
    program.start();
    TfmMain *main = program.main();
    fmTag->TagList->setPlainText(Document);
    showTagWindowQuietly();
    QVERIFY(activate(main));
    QApplication::clipboard()->setText(QStringLiteral("before"));

    QString copiedInDialog;
    // Queues a handler that runs when the next modal dialog opens. It copies the first four
    // characters of the field, "page", and then rejects the dialog.
    answerModal([&](QDialog *dialog) {
        QVERIFY(activate(dialog));
        fmHref->edHref->setText(QStringLiteral("page.html"));
        fmHref->edHref->setFocus();
        fmHref->edHref->setSelection(0, 4);
        pressCtrlC(fmHref->edHref);
        copiedInDialog = QApplication::clipboard()->text();
        dialog->reject();
    });
    // Triggering mnSDefault opens the modal dialog that the queued answer handles.
    main->mnSDefault->trigger();
    // A count of zero shows the dialog did open and used the answer.
    QCOMPARE(pendingAnswers(), 0);
    // Ctrl+C inside the dialog copied the field's selection instead of reaching the main menu.
    QCOMPARE(copiedInDialog, QStringLiteral("page"));
    // The menu command did not run: the check mark still lags.
    QVERIFY(!main->mnTagWindow->ticked());
}

// Whatever way a selection of the tag list leaves it, its lines are separated as
// the document's are.
void tst_TagList::everyRouteOutGivesCrLf_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("removes");
    QTest::newRow("Ctrl+C") << "Ctrl+C" << false;
    QTest::newRow("Ctrl+Insert") << "Ctrl+Insert" << false;
    // Rows starting with "edit-" are the object names of actions in the control's standard context
    // menu.
    QTest::newRow("context menu Copy") << "edit-copy" << false;
    // The cutting routes also remove the selection from the list.
    QTest::newRow("Ctrl+X") << "Ctrl+X" << true;
    QTest::newRow("Shift+Delete") << "Shift+Delete" << true;
    QTest::newRow("context menu Cut") << "edit-cut" << true;
    QTest::newRow("drag") << "drag" << false;
}

void tst_TagList::everyRouteOutGivesCrLf()
{
    QFETCH(QString, route);
    QFETCH(bool, removes);

    Program program;
    program.start();
    fmTag->TagList->setPlainText(Document);
    showTagWindowQuietly();
    QVERIFY(activate(fmTag));
    QPlainTextEdit *list = fmTag->TagList;
    list->setFocus();
    QTextCursor cursor = list->textCursor();
    // Offset 57 is just after the '<' of the map line; offset 77 is the end of "</map>", before
    // the final line break.
    cursor.setPosition(57);
    // From the map line to the end of the closing line.
    cursor.setPosition(77, QTextCursor::KeepAnchor);
    list->setTextCursor(cursor);
    QApplication::clipboard()->setText(QStringLiteral("before"));

    QString copied;
    if (route == QLatin1String("drag")) {
        // A drag carries what the control makes of its selection.
        auto *memo = dynamic_cast<Memo *>(list);
        QVERIFY(memo);
        // The caller owns the returned mime data, so unique_ptr deletes it.
        const std::unique_ptr<QMimeData> data(memo->createMimeDataFromSelection());
        // Only plain text must be offered, with no rich-text format.
        QCOMPARE(data->formats(), QStringList { QStringLiteral("text/plain") });
        copied = data->text();
    } else {
        if (route.startsWith(QLatin1String("edit-"))) {
            // The caller owns the standard context menu; the action is looked up by its object
            // name and must be enabled while text is selected.
            const std::unique_ptr<QMenu> menu(list->createStandardContextMenu());
            auto *action = menu->findChild<QAction *>(route);
            QVERIFY(action);
            QVERIFY(action->isEnabled());
            action->trigger();
        } else {
            // QKeySequence parses the route's name, for example "Shift+Delete".
            QTest::keySequence(list, QKeySequence(route));
        }
        copied = QApplication::clipboard()->text();
    }

    QCOMPARE(copied, QStringLiteral("map name=\"a\">\r\n</map>"));
    // A cut keeps the first 57 characters (the first line, its break and the '<') plus the final
    // line break.
    const QString left = removes ? Document.left(57) + QStringLiteral("\n") : Document;
    QCOMPARE(list->toPlainText(), left);
}

void tst_TagList::selectAll_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::newRow("Ctrl+A") << Qt::KeyboardModifiers(Qt::ControlModifier)
                            << QStringLiteral("one\ntwo") << QStringLiteral("one\u2029two");
    QTest::newRow("Ctrl+Shift+A") << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)
                                  << QStringLiteral("one\ntwo") << QStringLiteral("one\u2029two");
    // Without modifiers A types 'a' at offset 2, giving "onae\ntwo" with no selection.
    QTest::newRow("A") << Qt::KeyboardModifiers() << QStringLiteral("onae\ntwo") << QString();
}

void tst_TagList::selectAll()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, selected);

    Program program;
    program.start();
    showTagWindowQuietly();
    QVERIFY(activate(fmTag));
    QPlainTextEdit *list = fmTag->TagList;
    list->setPlainText(QStringLiteral("one\ntwo"));
    list->setFocus();
    QTextCursor cursor = list->textCursor();
    cursor.setPosition(2);
    list->setTextCursor(cursor);
    QTest::keyClick(list, Qt::Key_A, modifiers);
    QCOMPARE(list->toPlainText(), text);
    QCOMPARE(list->textCursor().selectedText(), selected);
}

void tst_TagList::tabInsertsTab()
{
    Program program;
    program.start();
    showTagWindowQuietly();
    QVERIFY(activate(fmTag));
    QPlainTextEdit *list = fmTag->TagList;
    list->setPlainText(QStringLiteral("<map>"));
    list->setFocus();
    list->moveCursor(QTextCursor::Start);
    // Tab must insert a tab character instead of moving focus, so afterwards the list keeps focus.
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(list->toPlainText(), QStringLiteral("\t<map>"));
    QVERIFY(list->hasFocus());
}

// Creates the QApplication and runs every private slot of tst_TagList as a test.
QTEST_MAIN(tst_TagList)
#include "tst_taglist.moc"
