/*
 * Drives the program's main window through Qt Test as a user would, and checks what it shows and
 * does: the menus, keyboard access to the menu bar, the tool strip's buttons and glyphs, the
 * layout, the icons, the open dialog's filter and each command. Each test function builds its own
 * Program. Those that look at visibility, focus or commands call start() before touching controls.
 * Controls are reached through a name table, so a data row can name either a menu entry or a
 * button, and use() picks the matching way to fire it. Dialogs are answered ahead of time through
 * queued answers and an OpenDialog test hook, which cleanup() resets after each run.
 */
#include "Bevel.h"
#include "FileFilter.h"
#include "Forms.h"
#include "HrefForm.h"
#include "MainForm.h"
#include "MenuItem.h"
#include "OpenDialog.h"
#include "PictureView.h"
#include "ShapeBand.h"
#include "SpeedButton.h"
#include "TagForm.h"
#include "TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QtTest>

using namespace TestSupport;

namespace {

// The main window's controls by the names the handlers know them by.
QHash<QString, QObject *> controls(const TfmMain *m)
{
    // Top-level menus go in through their menuAction(), because a menu bar's actions() list holds
    // those actions and not the QMenu itself. This lets nameOf() name them in entries(). The table
    // is built anew on each call, so it always reflects m's current members.
    return {
        { QStringLiteral("mnFile"), m->mnFile->menuAction() },
        { QStringLiteral("mnOpen"), m->mnOpen },
        { QStringLiteral("mnN1"), m->mnN1 },
        { QStringLiteral("mnEnd"), m->mnEnd },
        { QStringLiteral("mnTag"), m->mnTag->menuAction() },
        { QStringLiteral("mnTagWindow"), m->mnTagWindow },
        { QStringLiteral("mnTagCopy"), m->mnTagCopy },
        { QStringLiteral("mnN2"), m->mnN2 },
        { QStringLiteral("mnSmallLetter"), m->mnSmallLetter },
        { QStringLiteral("mnShape"), m->mnShape->menuAction() },
        { QStringLiteral("mnSRect"), m->mnSRect },
        { QStringLiteral("mnSCircle"), m->mnSCircle },
        { QStringLiteral("mnSPoly"), m->mnSPoly },
        { QStringLiteral("mnSDefault"), m->mnSDefault },
        { QStringLiteral("mnView"), m->mnView->menuAction() },
        { QStringLiteral("mnBig"), m->mnBig },
        { QStringLiteral("mnSmall"), m->mnSmall },
        { QStringLiteral("mnZoomNormal"), m->mnZoomNormal },
        { QStringLiteral("btnOpen"), m->btnOpen },
        { QStringLiteral("btnTag"), m->btnTag },
        { QStringLiteral("btnCopy"), m->btnCopy },
        { QStringLiteral("btnRect"), m->btnRect },
        { QStringLiteral("btnCircle"), m->btnCircle },
        { QStringLiteral("btnPoly"), m->btnPoly },
        { QStringLiteral("btnDefault"), m->btnDefault },
        { QStringLiteral("btnBig"), m->btnBig },
        { QStringLiteral("btnSmall"), m->btnSmall },
    };
}

// Reverse lookup of controls(): a linear walk over the hash values comparing pointers, so the
// result does not depend on the hash's order.
QString nameOf(const TfmMain *m, const QObject *control)
{
    const auto all = controls(m);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.value() == control)
            return it.key();
    }
    // A "?" marks an action the table does not know, such as an entry added to a menu but not to
    // controls(). The expected lists in menuBar() then no longer match.
    return QStringLiteral("?");
}

MenuItem *item(const TfmMain *m, const QString &name)
{
    // Null for an unknown name (value() gives nullptr) and for any control that is not a MenuItem,
    // such as a button or the plain QAction a QMenu makes for itself.
    return dynamic_cast<MenuItem *>(controls(m).value(name));
}

SpeedButton *button(const TfmMain *m, const QString &name)
{
    // Null for unknown names and for menu entries, which are not SpeedButtons.
    return qobject_cast<SpeedButton *>(controls(m).value(name));
}

// Uses a command the way a user does: a menu entry is chosen, a tool button is
// clicked with the mouse.
void use(TfmMain *m, const QString &name)
{
    // A real mouse click goes through press and release, so a checkable button toggles and its
    // signals fire as they would for a user.
    if (SpeedButton *b = button(m, name)) {
        QTest::mouseClick(b, Qt::LeftButton);
    } else if (MenuItem *i = item(m, name)) {
        // trigger() flips a checkable action's checked state before emitting triggered(), the same
        // as choosing it from the open menu.
        i->trigger();
    } else {
        // QFAIL returns from use() only. The caller goes on, with the test already marked failed.
        QFAIL(qPrintable(QStringLiteral("no control ") + name));
    }
}

// "name=caption" for each entry of a menu, separators included.
QStringList entries(const TfmMain *m, const QList<QAction *> &actions)
{
    // Example: the File menu gives "mnOpen=開く(&O)", "mnN1=-", "mnEnd=終了(&X)". A separator shows as
    // "-" rather than its empty text, so a missing or extra separator changes the list.
    QStringList result;
    for (const QAction *action : actions)
        result << nameOf(m, action) + QLatin1Char('=')
                        + (action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

// Opens a picture without going through the open dialog. It writes an image of the given size into
// the program's folder, answers the box that OpenImage() raises, and returns the file's path.
QString openPicture(Program &program, const QString &name, const QSize &size)
{
    const QString path = writePicture(program.folder(), name, size);
    // Queued before OpenImage(), since the test cannot act while that call waits on the box.
    acceptModal(); // the map name as offered
    program.main()->OpenImage(path);
    return path;
}

} // namespace

// QTest runs each private slot as a test. A slot named with _data supplies rows, and the slot of
// the same name without it runs once per row. cleanup() runs after each of those runs.
class tst_MainWindow : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void startUp();
    void menuBar();
    void menuItemData_data();
    void menuItemData();
    void copyShortcut();
    void menuBarFromKeyboard_data();
    void menuBarFromKeyboard();
    void altWithALetterOpensItsMenu();
    void toolButtons_data();
    void toolButtons();
    void layout();
    void icons();
    void glyphsAtScreenScales_data();
    void glyphsAtScreenScales();
    void openDialogFilter();
    void qtTextsInJapanese();

    void shapeCommands_data();
    void shapeCommands();
    void shapeButtonPressedAgain_data();
    void shapeButtonPressedAgain();
    void tagWindowCommand_data();
    void tagWindowCommand();
    void openCommand_data();
    void openCommand();
    void defaultAreaCommand_data();
    void defaultAreaCommand();
    void zoomCommands_data();
    void zoomCommands();
    void copyCommand_data();
    void copyCommand();
    void letterCaseCommand();
    void exitCommand_data();
    void exitCommand();

    void failingCommandShowsOneErrorBox_data();
    void failingCommandShowsOneErrorBox();
};

// The hooks set in openCommand() and failingCommandShowsOneErrorBox() capture that test's locals
// by reference. An empty hook keeps a later dialog from calling into a finished test's stack.
void tst_MainWindow::cleanup()
{
    OpenDialog::setTestHook({});
    // Clears answers a test queued but never used, for example when it failed before its dialog
    // appeared, so they cannot answer the next test's boxes.
    dropPendingAnswers();
}

void tst_MainWindow::startUp()
{
    Program program;
    TfmMain *main = program.main();
    // Constructing Program alone sets the three global form pointers. The main form is the one
    // Program hands out.
    QVERIFY(fmMain && fmTag && fmHref);
    QCOMPARE(main, fmMain);
    // Nothing shows before the event loop would start, and then the main window only.
    QVERIFY(!main->isVisible());
    QVERIFY(!fmTag->isVisible());
    // The program folder is taken from Program, which each test also uses to place its picture
    // files.
    QCOMPARE(main->programFolder, program.folder());
    program.start();
    QVERIFY(main->isVisible());
    QVERIFY(!fmTag->isVisible());
    QVERIFY(!fmHref->isVisible());
    QCOMPARE(main->windowTitle(), QStringLiteral("Zonefold"));

    // The rectangle tool is in force from the start, with its button held down and currentShape
    // matching.
    QVERIFY(main->btnRect->isDown());
    QVERIFY(!main->btnCircle->isDown());
    QVERIFY(!main->btnPoly->isDown());
    QVERIFY(!main->btnTag->isDown());
    QCOMPARE(main->currentShape, QStringLiteral("rect"));
    QVERIFY(main->pendingArea.isEmpty());
    QVERIFY(main->imagePath.isEmpty());
    QVERIFY(main->picture.isNull());
    // A zoom of 0 draws the picture at its own size (see zoomCommands_data()).
    QCOMPARE(main->zoom, 0.0f);
    // Checked here because mnTagCopy is not among the entries that menuItemData() compares by tag.
    QCOMPARE(main->mnTagCopy->tag(), 0);
    QVERIFY(fmTag->TagList->toPlainText().isEmpty());
    QVERIFY(program.errors().texts().isEmpty());
}

void tst_MainWindow::menuBar()
{
    Program program;
    TfmMain *main = program.main();
    // menuBar() returning MainMenu1 shows the designed bar was installed with setMenuBar().
    QCOMPARE(main->menuBar(), main->MainMenu1);
    // Order counts as well as captions. The letter after & is the menu's Alt accelerator, so "&S"
    // is what altWithALetterOpensItsMenu() relies on.
    QCOMPARE(entries(main, main->MainMenu1->actions()),
            QStringList({ QStringLiteral("mnFile=ファイル(&F)"), QStringLiteral("mnTag=タグ(&T)"),
                    QStringLiteral("mnShape=シェイプ(&S)"), QStringLiteral("mnView=表示(&V)") }));
    QCOMPARE(entries(main, main->mnFile->actions()),
            QStringList({ QStringLiteral("mnOpen=開く(&O)"), QStringLiteral("mnN1=-"),
                    QStringLiteral("mnEnd=終了(&X)") }));
    QCOMPARE(entries(main, main->mnTag->actions()),
            QStringList({ QStringLiteral("mnTagWindow=タグウィンドウ表示(&W)"),
                    QStringLiteral("mnTagCopy=クリップボードへ(&C)"), QStringLiteral("mnN2=-"),
                    QStringLiteral("mnSmallLetter=タグは小文字(&S)") }));
    QCOMPARE(entries(main, main->mnShape->actions()),
            QStringList({ QStringLiteral("mnSRect=長方形(&R)"), QStringLiteral("mnSCircle=円(&C)"),
                    QStringLiteral("mnSPoly=多角形(&P)"),
                    QStringLiteral("mnSDefault=その他の領域(&D)") }));
    QCOMPARE(entries(main, main->mnView->actions()),
            QStringList({ QStringLiteral("mnBig=拡大(&B)"), QStringLiteral("mnSmall=縮小(&S)"),
                    QStringLiteral("mnZoomNormal=標準に戻す(&N)") }));
}

void tst_MainWindow::menuItemData_data()
{
    // ticked is the starting mark. hint is the shape word the entry passes on. tag is compared as
    // stored.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("tag");
    QTest::newRow("mnOpen") << "mnOpen" << false << false << QString() << 0;
    QTest::newRow("mnEnd") << "mnEnd" << false << false << QString() << 0;
    QTest::newRow("mnTagWindow") << "mnTagWindow" << true << false << QString() << 0;
    QTest::newRow("mnTagCopy") << "mnTagCopy" << false << false << QString() << 0;
    QTest::newRow("mnSmallLetter") << "mnSmallLetter" << true << true << QString() << 0;
    QTest::newRow("mnSRect") << "mnSRect" << true << true << "rect" << 0;
    QTest::newRow("mnSCircle") << "mnSCircle" << true << false << "circle" << 0;
    QTest::newRow("mnSPoly") << "mnSPoly" << true << false << "poly" << 0;
    // The only entry with tag 1 and the only non-checkable one with a hint, matching btnDefault's
    // row in toolButtons_data().
    QTest::newRow("mnSDefault") << "mnSDefault" << false << false << "default" << 1;
    QTest::newRow("mnBig") << "mnBig" << false << false << QString() << 0;
    QTest::newRow("mnSmall") << "mnSmall" << false << false << QString() << 0;
    QTest::newRow("mnZoomNormal") << "mnZoomNormal" << false << false << QString() << 0;
}

void tst_MainWindow::menuItemData()
{
    QFETCH(QString, name);
    QFETCH(bool, checkable);
    QFETCH(bool, ticked);
    QFETCH(QString, hint);
    QFETCH(int, tag);

    Program program;
    MenuItem *entry = item(program.main(), name);
    QVERIFY(entry);
    QCOMPARE(entry->isCheckable(), checkable);
    // ticked() is the item's own state and isChecked() is what Qt draws, so the two must agree at
    // start.
    QCOMPARE(entry->ticked(), ticked);
    QCOMPARE(entry->isChecked(), ticked); // the mark the menu draws
    QCOMPARE(entry->hint(), hint);
    QCOMPARE(entry->tag(), tag);
    // The program shows no menu hints.
    QVERIFY(entry->statusTip().isEmpty());
}

void tst_MainWindow::copyShortcut()
{
    Program program;
    TfmMain *main = program.main();
    // Ctrl+C sits on mnTagCopy alone. The loop checks a sample of the other entries for no
    // shortcut at all.
    QCOMPARE(main->mnTagCopy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    for (MenuItem *other : { main->mnOpen, main->mnEnd, main->mnTagWindow, main->mnSmallLetter,
                 main->mnSRect, main->mnSDefault, main->mnBig, main->mnZoomNormal })
        QVERIFY(other->shortcut().isEmpty());
}

// F10, or Alt pressed and released alone, opens the first menu; the arrows move
// from menu to menu; Esc closes the menu with its name left highlighted, and a
// second Esc leaves the menu bar with the focus back where it was.
void tst_MainWindow::menuBarFromKeyboard_data()
{
    QTest::addColumn<QString>("keys");
    // The Alt press may arrive with or without AltModifier set, depending on the platform, so both
    // forms must open the menu. The release at the branch below always carries it.
    QTest::addColumn<Qt::KeyboardModifiers>("altDown"); // Alt's own press carries it or not
    QTest::newRow("F10") << "F10" << Qt::KeyboardModifiers();
    QTest::newRow("Alt alone, as X sends it") << "Alt" << Qt::KeyboardModifiers();
    QTest::newRow("Alt alone, with its modifier")
            << "Alt" << Qt::KeyboardModifiers(Qt::AltModifier);
}

void tst_MainWindow::menuBarFromKeyboard()
{
    QFETCH(QString, keys);
    QFETCH(Qt::KeyboardModifiers, altDown);

    Program program;
    program.start();
    TfmMain *main = program.main();
    // Keys go to the QWindow rather than a widget, so Qt delivers them to the focus widget as it
    // does real key events.
    QWindow *window = main->windowHandle();
    main->activateWindow();
    // Focus is put on ScrollBox1 so the end of the test can prove focus comes back to it. QTRY
    // waits up to 10 s because activation and focus arrive asynchronously.
    main->ScrollBox1->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(main->ScrollBox1->hasFocus(), 10000);
    QMenuBar *bar = main->MainMenu1;

    if (keys == QLatin1String("F10")) {
        QTest::keyClick(window, Qt::Key_F10);
    } else {
        QTest::keyPress(window, Qt::Key_Alt, altDown);
        QTest::keyRelease(window, Qt::Key_Alt, Qt::AltModifier);
    }
    QTRY_VERIFY_WITH_TIMEOUT(main->mnFile->isVisible(), 10000);
    // F10 or a lone Alt opens File, the first menu, and makes it the bar's active action.
    QCOMPARE(bar->activeAction(), main->mnFile->menuAction());

    // Keys now go to the open menu.
    QTest::keyClick(main->mnFile, Qt::Key_Right);
    QTRY_VERIFY_WITH_TIMEOUT(main->mnTag->isVisible(), 10000);
    QVERIFY(!main->mnFile->isVisible());
    QTest::keyClick(main->mnTag, Qt::Key_Left);
    QTRY_VERIFY_WITH_TIMEOUT(main->mnFile->isVisible(), 10000);
    // Left from the first menu wraps round to the last, View, after Tag was reached going right.
    QTest::keyClick(main->mnFile, Qt::Key_Left);
    QTRY_VERIFY_WITH_TIMEOUT(main->mnView->isVisible(), 10000);

    // The first Esc closes only the popup and leaves View highlighted in the bar. The second, sent
    // to the window, leaves the bar.
    QTest::keyClick(main->mnView, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!main->mnView->isVisible(), 10000);
    QCOMPARE(bar->activeAction(), main->mnView->menuAction());
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_COMPARE_WITH_TIMEOUT(bar->activeAction(), nullptr, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(main->ScrollBox1->hasFocus(), 10000);
    QVERIFY(program.errors().texts().isEmpty());
}

// Alt held for a menu's letter is that menu's accelerator, not a lone Alt.
void tst_MainWindow::altWithALetterOpensItsMenu()
{
    Program program;
    program.start();
    TfmMain *main = program.main();
    QWindow *window = main->windowHandle();
    main->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(main->isActiveWindow(), 10000);

    // Alt is still held when S is pressed, so on release the bar sees a shortcut rather than a
    // lone Alt. Shape, not File, ends up active.
    QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    QTest::keyRelease(window, Qt::Key_Alt);
    QTRY_VERIFY_WITH_TIMEOUT(main->mnShape->isVisible(), 10000);
    QCOMPARE(main->MainMenu1->activeAction(), main->mnShape->menuAction());
    // Closed so the test ends with no popup open.
    main->mnShape->close();
    QTRY_VERIFY_WITH_TIMEOUT(!main->mnShape->isVisible(), 10000);
}

void tst_MainWindow::toolButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("toggles");
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("tag");
    // Buttons are 24 pixels apart, so each 25-wide one overlaps the next by one pixel. A skipped
    // step of 24 separates the groups: 50 + 24 = 74 is left empty before btnRect at 98, and 170 +
    // 24 = 194 before btnBig at 218.
    QTest::newRow("btnOpen") << "btnOpen" << 2 << "開く" << QString() << false << false << 0;
    QTest::newRow("btnTag") << "btnTag" << 26 << "タグリストの表示" << QString() << true << false
                            << 0;
    QTest::newRow("btnCopy") << "btnCopy" << 50 << "クリップボードへコピー" << QString() << false
                             << false << 0;
    // The shape tools show a text caption in place of a glyph, and their tool tips carry the shape
    // word the menu entries use as hint.
    QTest::newRow("btnRect") << "btnRect" << 98 << "長方形 (rect)"
                             << "■" << true << true << 0;
    QTest::newRow("btnCircle") << "btnCircle" << 122 << "円 (circle)"
                               << "●" << true << false << 0;
    QTest::newRow("btnPoly") << "btnPoly" << 146 << "多角形 (poly)"
                             << "★" << true << false << 0;
    // Like mnSDefault, this does not toggle and has tag 1.
    QTest::newRow("btnDefault") << "btnDefault" << 170 << "その他の領域 (default)"
                                << "□" << false << false << 1;
    QTest::newRow("btnBig") << "btnBig" << 218 << "ズームイン" << QString() << false << false << 0;
    QTest::newRow("btnSmall") << "btnSmall" << 242 << "ズームアウト" << QString() << false << false
                              << 0;
}

void tst_MainWindow::toolButtons()
{
    QFETCH(QString, name);
    QFETCH(int, left);
    QFETCH(QString, hint);
    QFETCH(QString, caption);
    QFETCH(bool, toggles);
    QFETCH(bool, down);
    QFETCH(int, tag);

    Program program;
    program.start();
    TfmMain *main = program.main();
    SpeedButton *b = button(main, name);
    QVERIFY(b);
    QCOMPARE(b->parentWidget(), static_cast<QWidget *>(main->bvButtons));
    // Each button's position is fixed: 2 pixels from the strip's top, 25 × 25, at the column's
    // left value.
    QCOMPARE(b->geometry(), QRect(left, 2, 25, 25));
    QVERIFY(b->isVisible());
    QVERIFY(b->autoRaise()); // flat until the mouse is over it
    QCOMPARE(b->toolTip(), hint);
    QCOMPARE(b->hint(), hint);
    QCOMPARE(b->tag(), tag);
    QCOMPARE(b->isCheckable(), toggles);
    QCOMPARE(b->isDown(), down);
    // Buttons with no caption must carry an icon glyph.
    if (caption.isEmpty()) {
        // A glyph of 16 x 16 whose background (the bottom-left colour) lets the strip show.
        QVERIFY(b->text().isEmpty());
        const QImage glyph = b->icon().pixmap(QSize(16, 16)).toImage();
        QCOMPARE(glyph.size(), QSize(16, 16));
        // The bottom-left pixel, at (0, 15), is the glyph's background colour and must come out
        // fully transparent.
        QCOMPARE(qAlpha(glyph.pixel(0, 15)), 0);
        // Over 20 fully opaque pixels out of 256 shows a drawn picture, not an empty or
        // all-transparent one.
        int opaque = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                opaque += qAlpha(glyph.pixel(x, y)) == 255;
        QVERIFY2(opaque > 20, "the glyph shows a picture");
        // A disabled form must exist, since Qt draws it when the button is disabled.
        QVERIFY(!b->icon().pixmap(QSize(16, 16), QIcon::Disabled).isNull());
    } else {
        QCOMPARE(b->text(), caption);
        QVERIFY(b->icon().isNull());
        // Captions use the same font family and 12-pixel size that layout() checks on the window.
        QCOMPARE(b->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(b->font().pixelSize(), 12);
    }
}

void tst_MainWindow::layout()
{
    Program program;
    program.start();
    TfmMain *main = program.main();
    // 294 × 251 is the client area, measured below the menu bar.
    QCOMPARE(main->clientSize(), QSize(294, 251));
    // The client area lies below the menu bar, and nothing else takes window space.
    QCOMPARE(main->centralWidget()->y(), main->menuBar()->geometry().bottom() + 1);
    // The height is the menu bar plus the client area, so no status bar or tool bar takes room.
    QCOMPARE(main->height(), main->menuBar()->height() + 251);
    QCOMPARE(main->width(), 294);

    // The strip is 32 pixels high and the scroll box fills the rest: 251 - 32 = 219.
    QCOMPARE(main->bvButtons->geometry(), QRect(0, 0, 294, 32));
    QCOMPARE(main->ScrollBox1->geometry(), QRect(0, 32, 294, 219));
    QCOMPARE(main->ScrollBox1->frameShape(), QFrame::NoFrame);
    QCOMPARE(main->ScrollBox1->widget(), static_cast<QWidget *>(main->Graph));
    // Before any picture is open, Graph is 120 × 120.
    QCOMPARE(main->Graph->geometry(), QRect(0, 0, 120, 120));
    QCOMPARE(main->Graph->cursor().shape(), Qt::CrossCursor);
    QCOMPARE(main->Graph->tag(), 0);

    // theShape is drawn on Graph but is hidden, disabled and transparent to the mouse, so clicks
    // on it reach Graph.
    QCOMPARE(main->theShape->parentWidget(), static_cast<QWidget *>(main->Graph));
    QVERIFY(main->theShape->isHidden());
    QVERIFY(main->theShape->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(!main->theShape->isEnabled());

    // The window grows by the strip's fixed height only.
    main->resize(500, 400 + main->menuBar()->height());
    // Lets the resize and the layout it sets off take effect before any geometry is read.
    QApplication::processEvents();
    QCOMPARE(main->bvButtons->geometry(), QRect(0, 0, 500, 32));
    QCOMPARE(main->ScrollBox1->geometry(), QRect(0, 32, 500, 368));
    QCOMPARE(main->btnSmall->geometry(), QRect(242, 2, 25, 25));

    QCOMPARE(main->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(main->font().pixelSize(), 12);
}

void tst_MainWindow::icons()
{
    Program program;
    // Task bars and window switchers of scaled screens take the large ones.
    for (const QIcon &icon : { program.main()->windowIcon(), fmTag->windowIcon() }) {
        const QList<QSize> sizes = icon.availableSizes();
        for (int side : { 16, 32, 48, 64, 128, 256 })
            QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QDebug::toString(sizes)));
    }
    // Drawn, not blank: the 16 x 16 picture has a red frame round a white field.
    const QImage small = program.main()->windowIcon().pixmap(QSize(16, 16)).toImage();
    // Pixel (8, 0) is the middle of the top edge, on the frame: red above 128, green below it.
    QVERIFY(QColor(small.pixel(8, 0)).red() > 128);
    QVERIFY(QColor(small.pixel(8, 0)).green() < 128);
}

// The 16-colour glyphs on a screen scaled by a whole factor: every pixel a square of
// device pixels of its own colour. Between whole factors, a picture of the size the
// screen needs.
void tst_MainWindow::glyphsAtScreenScales_data()
{
    QTest::addColumn<QString>("name");
    // Whole factors (2, 3, 4) are compared pixel by pixel. The fractional ones (1.5, 1.25) are
    // checked for size only.
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("btnOpen at 200 %") << "btnOpen" << 2.0;
    QTest::newRow("btnCopy at 200 %") << "btnCopy" << 2.0;
    QTest::newRow("btnBig at 300 %") << "btnBig" << 3.0;
    QTest::newRow("btnTag at 400 %") << "btnTag" << 4.0;
    QTest::newRow("btnSmall at 150 %") << "btnSmall" << 1.5;
    QTest::newRow("btnOpen at 125 %") << "btnOpen" << 1.25;
}

void tst_MainWindow::glyphsAtScreenScales()
{
    QFETCH(QString, name);
    QFETCH(qreal, ratio);

    Program program;
    const QIcon icon = button(program.main(), name)->icon();
    for (const QIcon::Mode mode : { QIcon::Normal, QIcon::Disabled }) {
        // The 1× reference and the scaled image are both made ARGB32 so that pixel() values
        // compare whatever format the pixmaps were in.
        const QImage one = icon.pixmap(QSize(16, 16), 1.0, mode)
                                   .toImage()
                                   .convertToFormat(QImage::Format_ARGB32);
        const QPixmap scaled = icon.pixmap(QSize(16, 16), ratio, mode);
        // The device size is 16 × ratio rounded, e.g. 1.5 gives 24 × 24 and 1.25 gives 20 × 20.
        QCOMPARE(scaled.size(), QSize(qRound(16 * ratio), qRound(16 * ratio)));
        // The ratio is kept so the pixmap still draws at 16 × 16 logical pixels.
        QCOMPARE(scaled.devicePixelRatio(), ratio);
        if (ratio != std::floor(ratio))
            continue;
        const QImage image = scaled.toImage().convertToFormat(QImage::Format_ARGB32);
        const int factor = int(ratio);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Each device pixel must equal the 1× pixel it comes from by whole division. At
                // 3.0, device pixel (7, 4) must equal pixel (2, 1).
                QVERIFY2(image.pixel(x, y) == one.pixel(x / factor, y / factor),
                        qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        }
    }
}

void tst_MainWindow::openDialogFilter()
{
    Program program;
    const QString filter = program.main()->dlgOpen->filter();
    // The filter is a "|"-separated list of description and pattern pairs, with ";" between the
    // patterns of one pair.
    QCOMPARE(filter,
            QStringLiteral("画像ﾌｧｲﾙ (*.jpg , *.png , *.bmp)|*.jpg;*.png;*.bmp|JPEG ファイル "
                           "(*.jpg)|*.jpg|"
                           "PNG ファイル (*.png)|*.png|GIF ファイル (*.gif)|*.gif|ビットマップ "
                           "(*.bmp)|*.bmp|"
                           "すべてのファイル (*.*)|*.*"));
    QCOMPARE(FileFilter::descriptions(filter),
            QStringList({ QStringLiteral("画像ﾌｧｲﾙ (*.jpg , *.png , *.bmp)"),
                    QStringLiteral("JPEG ファイル (*.jpg)"), QStringLiteral("PNG ファイル (*.png)"),
                    QStringLiteral("GIF ファイル (*.gif)"), QStringLiteral("ビットマップ (*.bmp)"),
                    QStringLiteral("すべてのファイル (*.*)") }));
    // nameFilters() joins each pair into Qt's "description (patterns)" form, turning ";" into
    // spaces and "*.*" into "*".
    QCOMPARE(FileFilter::nameFilters(filter),
            QStringList({ QStringLiteral("画像ﾌｧｲﾙ (*.jpg , *.png , *.bmp) (*.jpg *.png *.bmp)"),
                    QStringLiteral("JPEG ファイル (*.jpg) (*.jpg)"),
                    QStringLiteral("PNG ファイル (*.png) (*.png)"),
                    QStringLiteral("GIF ファイル (*.gif) (*.gif)"),
                    QStringLiteral("ビットマップ (*.bmp) (*.bmp)"),
                    QStringLiteral("すべてのファイル (*.*) (*)") }));
    // No file name is preset before the dialog's first use.
    QVERIFY(program.main()->dlgOpen->fileName().isEmpty());
}

// The dialogs and menus that Qt draws speak the interface's language too.
void tst_MainWindow::qtTextsInJapanese()
{
    Program program;
    QStringList dialogTexts;
    // The handler collects every label and button text of the dialog and then rejects it, so
    // Execute() must return false.
    answerModal([&dialogTexts](QDialog *dialog) {
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            dialogTexts << label->text();
        for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            dialogTexts << button->text();
        dialog->reject();
    });
    QVERIFY(!program.main()->dlgOpen->Execute());
    // Zero left queued proves the handler was used, so the texts came from the real dialog.
    QCOMPARE(pendingAnswers(), 0);
    for (const char *text : {"アドレス:", "ファイル名(&N):", "ファイルの種類:", "開く(&O)", "キャンセル"})
        QVERIFY2(dialogTexts.contains(QString::fromUtf8(text)),
                 qPrintable(dialogTexts.join(QLatin1Char('|'))));

    // The caller owns the menu createStandardContextMenu() returns, so unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(fmTag->TagList->createStandardContextMenu());
    QStringList menuTexts;
    for (const QAction *action : menu->actions())
        menuTexts << action->text().section(QLatin1Char('\t'), 0, 0);
    QCOMPARE(menuTexts,
             QStringList({ "元に戻す(&U)", "やり直す(&R)", "", "切り取り(&T)", "コピー(&C)",
                     "貼り付け(&P)", "削除", "", "すべてを選択" }));
}

void tst_MainWindow::shapeCommands_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("shape");
    // from sets a starting tool, then command switches tools by the menu or the button route. Rows
    // starting at mnSRect start from the tool already in force.
    QTest::newRow("mnSCircle") << "mnSRect"
                               << "mnSCircle"
                               << "circle";
    QTest::newRow("btnCircle") << "mnSRect"
                               << "btnCircle"
                               << "circle";
    QTest::newRow("mnSPoly") << "mnSRect"
                             << "mnSPoly"
                             << "poly";
    QTest::newRow("btnPoly") << "mnSRect"
                             << "btnPoly"
                             << "poly";
    QTest::newRow("mnSRect after poly") << "mnSPoly"
                                        << "mnSRect"
                                        << "rect";
    QTest::newRow("btnRect after circle") << "mnSCircle"
                                          << "btnRect"
                                          << "rect";
    QTest::newRow("btnCircle after poly") << "mnSPoly"
                                          << "btnCircle"
                                          << "circle";
}

void tst_MainWindow::shapeCommands()
{
    QFETCH(QString, from);
    QFETCH(QString, command);
    QFETCH(QString, shape);

    Program program;
    program.start();
    TfmMain *main = program.main();
    use(main, from);
    use(main, command);

    // The buttons hand the menu items on: the marks move as the menu's would.
    verifyShapeTool(main, shape);
    // A check failing inside verifyShapeTool() returns from that helper only, so the test stops
    // here itself.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(program.errors().texts().isEmpty());
}

void tst_MainWindow::shapeButtonPressedAgain_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("shape");
    QTest::newRow("btnRect down at start") << "btnRect"
                                           << "rect";
    QTest::newRow("btnCircle") << "btnCircle"
                               << "circle";
}

void tst_MainWindow::shapeButtonPressedAgain()
{
    QFETCH(QString, buttonName);
    QFETCH(QString, shape);

    Program program;
    program.start();
    TfmMain *main = program.main();
    // A picture is opened first so the click on Graph has a picture to work on.
    openPicture(program, QStringLiteral("photo.png"), QSize(200, 150));
    SpeedButton *b = button(main, buttonName);
    // For btnRect this is a second press of a button already down, which must leave it down.
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(b->isDown());

    // An area begun with the tool in force: pressing the same tool again ends it.
    QTest::mouseClick(main->Graph, Qt::LeftButton, {}, QPoint(20, 30));
    QVERIFY(!main->pendingArea.isEmpty());
    QVERIFY(main->theShape->isVisible());
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(b->isDown());
    QCOMPARE(main->currentShape, shape);
    QVERIFY(main->pendingArea.isEmpty());
    QVERIFY(!main->theShape->isVisible());
    // Exactly one of the three shape buttons stays down, whichever was pressed.
    QCOMPARE(int(main->btnRect->isDown()) + int(main->btnCircle->isDown())
                    + int(main->btnPoly->isDown()),
            1);
}

void tst_MainWindow::tagWindowCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("mnTagWindow") << "mnTagWindow";
    QTest::newRow("btnTag") << "btnTag";
}

void tst_MainWindow::tagWindowCommand()
{
    QFETCH(QString, command);

    Program program;
    program.start();
    TfmMain *main = program.main();
    // The same command toggles the tag window. The menu's tick and the button's state follow it
    // whichever route was used.
    use(main, command);
    QVERIFY(fmTag->isVisible());
    QVERIFY(main->mnTagWindow->ticked());
    QVERIFY(main->btnTag->isDown());
    use(main, command);
    QVERIFY(!fmTag->isVisible());
    QVERIFY(!main->mnTagWindow->ticked());
    QVERIFY(!main->btnTag->isDown());
}

void tst_MainWindow::openCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("mnOpen") << "mnOpen";
    QTest::newRow("btnOpen") << "btnOpen";
}

void tst_MainWindow::openCommand()
{
    QFETCH(QString, command);

    Program program;
    program.start();
    TfmMain *main = program.main();
    const QString photo
            = writePicture(program.folder(), QStringLiteral("photo.png"), QSize(40, 30));
    int shown = 0;
    // The hook runs in place of showing an OpenDialog and counts each call. Returning true with a
    // chosen file acts as OK, and returning false acts as Cancel.
    OpenDialog::setTestHook([&](OpenDialog &dialog) {
        ++shown;
        if (&dialog != main->dlgOpen)
            return false;
        dialog.choose(photo);
        return true;
    });
    // Queued ahead of the command because opening asks for a map name. "pic" shows up below as
    // usemap="#pic" and the map's name.
    answerMapName(QStringLiteral("pic"));
    use(main, command);
    QCOMPARE(shown, 1);
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(main->windowTitle(), QStringLiteral("photo.png - Zonefold"));
    // The tag uses the file's name without its folder, and width and height from the 40 × 30
    // picture.
    QCOMPARE(fmTag->TagList->toPlainText(),
            QStringLiteral("<img src=\"photo.png\" usemap=\"#pic\" width=40 height=30 border=0>\n"
                           "<map name=\"pic\">\n</map>\n"));

    // Cancelled: nothing changes.
    OpenDialog::setTestHook([&](OpenDialog &) {
        ++shown;
        return false;
    });
    use(main, command);
    QCOMPARE(shown, 2);
    QCOMPARE(main->windowTitle(), QStringLiteral("photo.png - Zonefold"));
    QVERIFY(program.errors().texts().isEmpty());
}

void tst_MainWindow::defaultAreaCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("mnSDefault") << "mnSDefault";
    QTest::newRow("btnDefault") << "btnDefault";
}

void tst_MainWindow::defaultAreaCommand()
{
    QFETCH(QString, command);

    Program program;
    program.start();
    TfmMain *main = program.main();
    QString caption;
    // The default-area command raises a box whose title is checked and which is then rejected.
    answerModal([&](QDialog *dialog) {
        caption = dialog->windowTitle();
        dialog->reject();
    });
    use(main, command);
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(caption, QStringLiteral("その他の領域"));
}

void tst_MainWindow::zoomCommands_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<float>("zoom");
    QTest::addColumn<QSize>("view");
    // Each Big adds 0.5 and each Small takes 0.5 off. The sizes match a scale of 2 to the power of
    // zoom, cut down to whole pixels. At 0.5: 300 × 1.414 = 424.3 → 424 and 200 × 1.414 = 282.8 →
    // 282. At -0.5: 212.1 → 212 and 141.4 → 141.
    QTest::newRow("mnBig") << QStringList { "mnBig" } << 0.5f << QSize(424, 282);
    QTest::newRow("btnBig twice") << QStringList { "btnBig", "btnBig" } << 1.0f << QSize(600, 400);
    QTest::newRow("mnSmall") << QStringList { "mnSmall" } << -0.5f << QSize(212, 141);
    QTest::newRow("btnSmall") << QStringList { "btnSmall" } << -0.5f << QSize(212, 141);
    QTest::newRow("mnZoomNormal after btnBig")
            << QStringList { "btnBig", "mnZoomNormal" } << 0.0f << QSize(300, 200);
}

void tst_MainWindow::zoomCommands()
{
    QFETCH(QStringList, commands);
    QFETCH(float, zoom);
    QFETCH(QSize, view);

    Program program;
    program.start();
    TfmMain *main = program.main();
    openPicture(program, QStringLiteral("photo.png"), QSize(300, 200));
    // The window's size is taken after the picture is open, so only the zoom commands can change
    // it.
    const QSize window = main->size();
    for (const QString &command : commands)
        use(main, command);
    QCOMPARE(main->zoom, zoom);
    QCOMPARE(main->Graph->size(), view);
    QCOMPARE(main->size(), window); // zooming never fits the window
}

void tst_MainWindow::copyCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("mnTagCopy") << "mnTagCopy";
    QTest::newRow("btnCopy") << "btnCopy";
}

void tst_MainWindow::copyCommand()
{
    QFETCH(QString, command);

    Program program;
    program.start();
    TfmMain *main = program.main();
    fmTag->TagList->setPlainText(QStringLiteral("<map name=\"a\">\n</map>\n"));
    // The clipboard starts at "before", so a copy that does nothing fails the comparison.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    use(main, command);
    // The copy writes "\r\n" for each "\n" in the tag list.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("<map name=\"a\">\r\n</map>\r\n"));
}

void tst_MainWindow::letterCaseCommand()
{
    Program program;
    program.start();
    TfmMain *main = program.main();
    // mnSmallLetter starts ticked (see menuItemData()), so the first trigger clears the mark and
    // the second sets it again.
    fmTag->TagList->setPlainText(QStringLiteral("<map name=\"a\">\n"));
    main->mnSmallLetter->trigger();
    QVERIFY(!main->mnSmallLetter->ticked());
    QVERIFY(!main->mnSmallLetter->isChecked());
    main->mnSmallLetter->trigger();
    QVERIFY(main->mnSmallLetter->ticked());
    // Lines already made keep their letters.
    QCOMPARE(fmTag->TagList->toPlainText(), QStringLiteral("<map name=\"a\">\n"));
}

void tst_MainWindow::exitCommand_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("mnEnd") << false;
    QTest::newRow("close box") << true;
}

void tst_MainWindow::exitCommand()
{
    QFETCH(bool, closeBox);

    Program program;
    program.start();
    TfmMain *main = program.main();
    // The settings file must not exist before exit, so finding it afterwards proves the exit wrote
    // it.
    QVERIFY(!QFile::exists(program.settingsPath()));
    // close() returns true only when the window accepted the close.
    if (closeBox)
        QVERIFY(main->close());
    else
        main->mnEnd->trigger();
    QVERIFY(!main->isVisible());
    // Both ways write the settings on the way out.
    QFile settings(program.settingsPath());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    // Only the presence of the [MainWindow] section is checked, not its keys.
    QVERIFY(settings.readAll().contains("[MainWindow]"));
    QVERIFY(program.errors().texts().isEmpty());
}

void tst_MainWindow::failingCommandShowsOneErrorBox_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("mnOpen missing file") << "mnOpen";
    QTest::newRow("btnOpen missing file") << "btnOpen";
}

void tst_MainWindow::failingCommandShowsOneErrorBox()
{
    QFETCH(QString, command);

    Program program;
    program.start();
    TfmMain *main = program.main();
    const QString missing = program.folder() + QStringLiteral("missing.png");
    OpenDialog::setTestHook([&](OpenDialog &dialog) {
        dialog.choose(missing);
        return true;
    });
    use(main, command);
    // errors() records each error box as a pair of caption and text. A missing file must give
    // exactly one box, captioned with the program's title.
    QCOMPARE(program.errors().errors().size(), 1);
    QCOMPARE(program.errors().errors().first().first, QStringLiteral("Zonefold"));
    QVERIFY(!program.errors().errors().first().second.isEmpty());
    // The title is unchanged and the window still shown: the failed open left the program's state
    // as it was.
    QCOMPARE(main->windowTitle(), QStringLiteral("Zonefold"));
    QVERIFY(main->isVisible());

    // The program goes on: the next command works.
    const QString photo
            = writePicture(program.folder(), QStringLiteral("photo.png"), QSize(40, 30));
    OpenDialog::setTestHook([&](OpenDialog &dialog) {
        dialog.choose(photo);
        return true;
    });
    // Answers the map-name box that the successful open raises.
    acceptModal();
    use(main, command);
    QCOMPARE(main->windowTitle(), QStringLiteral("photo.png - Zonefold"));
    // Still one: the successful open adds no error box.
    QCOMPARE(program.errors().errors().size(), 1);
}

// QTEST_MAIN makes the QApplication the widgets need and runs the slots of tst_MainWindow.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
