/*
 * Tests the link dialog fmHref: its caption, size, window flags and control layout; how it keeps
 * texts, focus and placement from one showing to the next; which keys close it; how the browse
 * button turns a chosen file into a link relative to the image path; and which area line the main
 * window files after it closes. Most cases run the dialog modally through runDialog, whose
 * callback acts on the open dialog and should close it, while whileOpen closes it anyway if a
 * check inside fails. Each case gets a new Program from init. cleanup clears the OpenDialog test
 * hook, requires that no queued modal answer is left over and that the program recorded no errors.
 * controlNamed and nameOf map between design names and widgets, so data rows can name controls as
 * strings.
 */
#include "FileFilter.h"
#include "HrefForm.h"
#include "MainForm.h"
#include "MenuItem.h"
#include "OpenDialog.h"
#include "PictureView.h"
#include "SpeedButton.h"
#include "TagForm.h"
#include "TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace TestSupport;

namespace {

// The text of the markup line filed last (the one in front of the closing line).
QString lastAreaLine()
{
    // SkipEmptyParts drops blank lines, so the last entry is taken as the closing line and the one
    // before it as the newest area line; with fewer than two lines the result is an empty string.
    const QStringList lines
            = fmTag->TagList->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.size() >= 2 ? lines.at(lines.size() - 2) : QString();
}

// The hash is built anew on each call, so it reads fmHref's widgets as they are now rather than
// keeping pointers from an earlier case. An unknown name gives nullptr, which callers catch with
// QVERIFY(control).
QWidget *controlNamed(const QString &name)
{
    const QHash<QString, QWidget *> controls { { QStringLiteral("Label1"), fmHref->Label1 },
        { QStringLiteral("edHref"), fmHref->edHref }, { QStringLiteral("btnRef"), fmHref->btnRef },
        { QStringLiteral("Label2"), fmHref->Label2 },
        { QStringLiteral("cbTarget"), fmHref->cbTarget },
        { QStringLiteral("BitBtn1"), fmHref->BitBtn1 },
        { QStringLiteral("BitBtn2"), fmHref->BitBtn2 } };
    return controls.value(name);
}

// Reverse of controlNamed, used in focus checks; a null or unlisted widget gives "(other)", so
// lost focus shows up as a readable mismatch in QCOMPARE.
QString nameOf(QWidget *control)
{
    // An editable combo box keeps its focus on its child line edit, whose parent is the combo;
    // mapping the child back lets focus checks report "cbTarget".
    if (control && control->parentWidget() == fmHref->cbTarget)
        control = fmHref->cbTarget; // the list's own edit part
    // Each of the seven names is looked up in turn; since each widget appears once, the order of
    // the list does not change the answer.
    for (const char *name :
            { "Label1", "edHref", "btnRef", "Label2", "cbTarget", "BitBtn1", "BitBtn2" })
        if (controlNamed(QLatin1String(name)) == control)
            return QLatin1String(name);
    return QStringLiteral("(other)");
}

// Answers the next modal dialog once it is active; `during` acts on it and
// should close it. A check failing inside leaves it open, so it is closed here.
void whileOpen(const std::function<void(QDialog *)> &during)
{
    // `during` is captured by value because whileOpen returns before exec runs the dialog, so the
    // reference parameter would be gone when the callback fires.
    answerModal([during](QDialog *dialog) {
        // If the dialog never reports active, the case fails here instead of sending keys to a
        // window without focus.
        if (waitUntilActive(dialog))
            during(dialog);
        else
            QTest::qFail("the dialog never got the focus", __FILE__, __LINE__);
        // A failed QVERIFY or QCOMPARE returns from `during` before it closes the dialog; done(-1)
        // then ends exec with -1, a result that is neither Accepted nor Rejected, so the failure
        // cannot pass as an expected result.
        if (dialog->isVisible())
            dialog->done(-1);
    });
}

// Runs the link dialog modally, as the main window does.
int runDialog(const std::function<void(QDialog *)> &during)
{
    // The answer is queued before exec, because exec blocks in its own event loop until the dialog
    // closes.
    whileOpen(during);
    // Gives Accepted (1), Rejected (0), or -1 when whileOpen had to close the dialog itself.
    return fmHref->exec();
}

} // namespace

class tst_HrefDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void window();
    void controls_data();
    void controls();
    void startingTexts();
    void tabOrder();
    void anchors_data();
    void anchors();
    void placement();

    void closingKeys_data();
    void closingKeys();
    void keysWhileListOpen_data();
    void keysWhileListOpen();
    void oneEnterWithListItemKept_data();
    void oneEnterWithListItemKept();
    void focusedTextSelectedOnEveryShowing();
    void selectAll_data();
    void selectAll();
    void mnemonics_data();
    void mnemonics();
    void mnemonicUnderlinesDrawn_data();
    void mnemonicUnderlinesDrawn();

    void textsKept();
    void imagePathHidden();

    void browse_data();
    void browse();
    void browseCancelled();
    void browseStartsFromLastFile();
    void browseWithFileDialog();

    void callerCaption_data();
    void callerCaption();
    void firstShowingGivesDefaults();
    void emptyFirstItemGivesNoTarget();

private:
    // Held by pointer so init can build a new program for each case and cleanup can destroy it at
    // a set point.
    std::unique_ptr<Program> m_program;
};

void tst_HrefDialog::init()
{
    m_program = std::make_unique<Program>();
}

void tst_HrefDialog::cleanup()
{
    // This runs before the checks because a failing QCOMPARE returns from cleanup early. A hook
    // set by a browse case must not reach the next case.
    OpenDialog::setTestHook({});
    // Every answer queued for a modal dialog must have been used; a leftover means a dialog the
    // case expected never opened.
    QCOMPARE(pendingAnswers(), 0);
    QVERIFY2(m_program->errors().texts().isEmpty(),
            qPrintable(m_program->errors().texts().join(QLatin1Char('\n'))));
    // If a check above fails, cleanup returns before this line; the next init's assignment then
    // destroys the old program instead.
    m_program.reset();
}

void tst_HrefDialog::window()
{
    QCOMPARE(fmHref->windowTitle(), QStringLiteral("タグ設定"));
    // The design size; anchors and placement resize from and back to these same 229x133.
    QCOMPARE(fmHref->size(), QSize(229, 133));
    QCOMPARE(fmHref->font().pixelSize(), 15);
    QCOMPARE(fmHref->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    QVERIFY(!fmHref->font().bold() && !fmHref->font().italic());

    const Qt::WindowFlags flags = fmHref->windowFlags();
    // WindowType_Mask keeps only the type bits, so Tool is compared apart from the hint bits
    // tested below.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    // With CustomizeWindowHint set, the title bar gets only the buttons whose hints are set, so
    // the negative checks that follow mean no system menu, close, minimize, maximize or help
    // button.
    QVERIFY(flags & Qt::CustomizeWindowHint); // only the hints asked for below
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(!(flags & Qt::WindowSystemMenuHint));
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QVERIFY(!(flags & Qt::MSWindowsFixedSizeDialogHint));
    // Resizable: nothing holds the size.
    QCOMPARE(fmHref->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // Strictly below the design size, so the dialog can also be made smaller than it opens.
    QVERIFY(fmHref->minimumWidth() < 229 && fmHref->minimumHeight() < 133);
}

void tst_HrefDialog::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    // Geometries are in dialog coordinates at design size. The caption column holds a label's or
    // button's text, an edit's text, or a combo's current text, which starts empty.
    QTest::newRow("Label1") << "Label1" << QRect(0, 8, 98, 15) << "リンク先 （&href）";
    QTest::newRow("edHref") << "edHref" << QRect(8, 24, 161, 23) << "*.html";
    QTest::newRow("btnRef") << "btnRef" << QRect(168, 24, 57, 25) << "参照(&R)";
    QTest::newRow("Label2") << "Label2" << QRect(0, 56, 142, 15) << "フレーム情報 （&target）";
    QTest::newRow("cbTarget") << "cbTarget" << QRect(8, 75, 185, 23) << "";
    QTest::newRow("BitBtn1") << "BitBtn1" << QRect(8, 104, 97, 25) << "OK";
    QTest::newRow("BitBtn2") << "BitBtn2" << QRect(124, 104, 97, 25) << "キャンセル";
}

void tst_HrefDialog::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QWidget *control = controlNamed(name);
    QVERIFY(control);
    // Shown without exec so geometry and visibility can be read from the test's own flow, then
    // hidden again at the end.
    fmHref->show();
    QVERIFY(QTest::qWaitForWindowExposed(fmHref, LongWait));
    QCOMPARE(control->geometry(), geometry);
    QVERIFY(control->isVisible());
    QString text;
    // The cast chain picks the text by widget type; a widget of none of these types leaves text
    // empty.
    if (auto *label = qobject_cast<QLabel *>(control))
        text = label->text();
    else if (auto *button = qobject_cast<QPushButton *>(control))
        text = button->text();
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        text = edit->text();
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        text = combo->currentText();
    QCOMPARE(text, caption);
    fmHref->hide();
}

void tst_HrefDialog::startingTexts()
{
    // Read without showing the dialog: these are the texts it holds after construction.
    QCOMPARE(fmHref->edHref->text(), QStringLiteral("*.html"));
    QComboBox *target = fmHref->cbTarget;
    QVERIFY(target->isEditable());
    // Empty because the first list item, selected at start, is the empty string.
    QCOMPARE(target->currentText(), QString());
    QStringList items;
    for (int i = 0; i < target->count(); ++i)
        items << target->itemText(i);
    QCOMPARE(items,
            (QStringList { QString(), QStringLiteral("_blank"), QStringLiteral("_self"),
                    QStringLiteral("_top"), QStringLiteral("_parent") }));
    QVERIFY(fmHref->BitBtn1->isDefault());
    QVERIFY(!fmHref->BitBtn2->isDefault());
    QVERIFY(fmHref->btnRef->icon().isNull()); // no glyph
    QVERIFY(!fmHref->BitBtn1->icon().isNull());
    QVERIFY(!fmHref->BitBtn2->icon().isNull());
}

void tst_HrefDialog::tabOrder()
{
    QStringList visited;
    // Six Tabs from edHref visit the four focusable controls after it and wrap back to edHref;
    // labels never appear because they take no focus.
    const int result = runDialog([&visited](QDialog *dialog) {
        fmHref->edHref->setFocus();
        for (int i = 0; i < 6; ++i) {
            QWidget *focus = QApplication::focusWidget();
            visited << nameOf(focus);
            // If nothing has focus, the key goes to the dialog so the loop keeps going, and the
            // gap shows as "(other)" in the result.
            QTest::keyClick(focus ? focus : dialog, Qt::Key_Tab);
        }
        dialog->reject();
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(visited,
            (QStringList { "edHref", "btnRef", "cbTarget", "BitBtn1", "BitBtn2", "edHref" }));
}

void tst_HrefDialog::anchors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // The dialog made 100 wider and 50 higher than its design size.
    QTest::newRow("Label1") << "Label1" << QRect(0, 8, 98, 15);
    QTest::newRow("edHref") << "edHref" << QRect(8, 24, 261, 23);
    QTest::newRow("btnRef") << "btnRef" << QRect(268, 24, 57, 25);
    QTest::newRow("Label2") << "Label2" << QRect(0, 56, 142, 15);
    QTest::newRow("cbTarget") << "cbTarget" << QRect(8, 75, 285, 23);
    QTest::newRow("BitBtn1") << "BitBtn1" << QRect(108, 154, 97, 25);
    QTest::newRow("BitBtn2") << "BitBtn2" << QRect(224, 154, 97, 25);
}

void tst_HrefDialog::anchors()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QWidget *control = controlNamed(name);
    QVERIFY(control);
    // Read before resizing so that shrinking back can be checked against the exact design
    // geometry.
    const QRect design = control->geometry();
    fmHref->show();
    QVERIFY(QTest::qWaitForWindowExposed(fmHref, LongWait));
    fmHref->resize(329, 183);
    // A window manager resizes a moment later.
    QTRY_COMPARE_WITH_TIMEOUT(control->geometry(), geometry, LongWait);
    fmHref->resize(229, 133);
    QTRY_COMPARE_WITH_TIMEOUT(control->geometry(), design, LongWait);
    fmHref->hide();
}

void tst_HrefDialog::placement()
{
    // Centred the first time: equal margins left and right, above and below (the
    // window manager may frame it a moment after it shows).
    const auto centred = [](const QWidget *dialog) {
        const QRect frame = dialog->frameGeometry();
        const QRect screen = dialog->screen()->geometry();
        // QRect::right() is left + width - 1 for both rectangles, so the off-by-one cancels out.
        // Example: screen 0..1919, frame 231 wide at left 844 gives right 1074 and margins 844 and
        // 845, a difference of 1, which is accepted.
        return qAbs((frame.left() - screen.left()) - (screen.right() - frame.right())) <= 1
                && qAbs((frame.top() - screen.top()) - (screen.bottom() - frame.bottom())) <= 1;
    };
    QPoint second;
    // First showing: wait until it is centred, then move and resize it and wait for the window
    // manager to apply both.
    runDialog([&centred](QDialog *dialog) {
        QTRY_VERIFY_WITH_TIMEOUT(centred(dialog), LongWait);
        dialog->move(40, 50);
        dialog->resize(300, 160);
        // For a top-level widget move() places the frame's corner, so the frame's top-left is what
        // must reach 40,50.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->frameGeometry().topLeft(), QPoint(40, 50), LongWait);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->size(), QSize(300, 160), LongWait);
        dialog->reject();
    });
    // The second showing is read before anything changes it: it must reopen where and as large as
    // it closed, not centred again.
    runDialog([&second](QDialog *dialog) {
        second = dialog->pos();
        QCOMPARE(dialog->size(), QSize(300, 160));
        dialog->accept();
    });
    QCOMPARE(second, QPoint(40, 50));
}

void tst_HrefDialog::closingKeys_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    // Return and Enter accept from either field through the default OK button; Escape rejects.
    // Keys are stored as int for the data columns.
    QTest::newRow("Return in edHref") << "edHref" << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Enter in edHref") << "edHref" << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("Return in cbTarget")
            << "cbTarget" << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Enter in cbTarget")
            << "cbTarget" << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("Escape in edHref") << "edHref" << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("Escape in cbTarget")
            << "cbTarget" << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

void tst_HrefDialog::closingKeys()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(int, result);
    // field and key are copied into the callback since it runs inside exec. The key goes to the
    // focus widget, which for cbTarget is its line edit.
    const int got = runDialog([field, key](QDialog *) {
        QWidget *control = controlNamed(field);
        control->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    });
    QCOMPARE(got, result);
}

void tst_HrefDialog::keysWhileListOpen_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

void tst_HrefDialog::keysWhileListOpen()
{
    QFETCH(int, key);
    bool listWasOpen = false;
    bool listClosed = false;
    bool dialogStayed = false;
    const int result = runDialog([&](QDialog *dialog) {
        fmHref->cbTarget->setFocus();
        fmHref->cbTarget->showPopup();
        QWidget *popup = QApplication::activePopupWidget();
        listWasOpen = popup && fmHref->cbTarget->view()->isVisible();
        // Leaving without closing lets whileOpen's done(-1) end the dialog, and the
        // QVERIFY(listWasOpen) below reports the failure.
        if (!listWasOpen)
            return;
        // While the popup is open the list holds the keyboard, so the key is sent to the view, not
        // to the dialog.
        QTest::keyClick(fmHref->cbTarget->view(), Qt::Key(key)); // the list has the keyboard
        QApplication::processEvents();
        listClosed = !fmHref->cbTarget->view()->isVisible() && !QApplication::activePopupWidget();
        // The key must only close the list: the dialog has to be still visible afterwards.
        dialogStayed = dialog->isVisible();
        dialog->reject();
    });
    QVERIFY(listWasOpen);
    QVERIFY(listClosed);
    QVERIFY(dialogStayed);
    QCOMPARE(result, int(QDialog::Rejected));
}

// An item of the list typed or picked with the keyboard stays in the field for the
// next showing; there one Enter is OK, as everywhere while the list is closed.
void tst_HrefDialog::oneEnterWithListItemKept_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("downs");
    QTest::addColumn<bool>("throughList");
    QTest::addColumn<QString>("target");
    // The list is "", _blank, _self, _top, _parent with the empty item current. Three Downs from
    // it reach _top. One Down in the open list reaches _blank. Typing "_b" is completed inline to
    // _blank.
    QTest::newRow("typed _blank") << "_blank" << 0 << false << "_blank";
    QTest::newRow("typed _self") << "_self" << 0 << false << "_self";
    QTest::newRow("typed _top") << "_top" << 0 << false << "_top";
    QTest::newRow("typed _b, completed") << "_b" << 0 << false << "_blank";
    QTest::newRow("Down three times") << "" << 3 << false << "_top";
    QTest::newRow("picked in the open list") << "" << 1 << true << "_blank";
}

void tst_HrefDialog::oneEnterWithListItemKept()
{
    QFETCH(QString, typed);
    QFETCH(int, downs);
    QFETCH(bool, throughList);
    QFETCH(QString, target);

    QComboBox *combo = fmHref->cbTarget;
    const int first = runDialog([&](QDialog *) {
        // Alt+T, the accelerator of Label2, moves the focus to cbTarget.
        QTest::keyClick(fmHref, Qt::Key_T, Qt::AltModifier);
        QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("cbTarget"));
        if (throughList) {
            // Alt+Down opens the list; the Downs and Return then go to the list's view, which has
            // the keyboard.
            QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
            QTRY_VERIFY_WITH_TIMEOUT(combo->view()->isVisible(), LongWait);
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(combo->view(), Qt::Key_Down);
            QTest::keyClick(combo->view(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!combo->view()->isVisible(), LongWait);
        } else {
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(combo, Qt::Key_Down);
            QTest::keyClicks(combo, typed);
        }
        QCOMPARE(combo->currentText(), target);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QCOMPARE(first, int(QDialog::Accepted));

    // On the next two showings focus starts in cbTarget, and a single Return must close the dialog
    // right away with the item still in the field, so no Return is swallowed by the list or the
    // completer.
    for (int showing = 2; showing <= 3; ++showing) {
        bool closedAtOnce = false;
        const int later = runDialog([&](QDialog *dialog) {
            QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("cbTarget"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Read straight after the key; a dialog that needs a second Return is still visible
            // here.
            closedAtOnce = !dialog->isVisible();
        });
        QVERIFY2(closedAtOnce, qPrintable(QStringLiteral("showing %1").arg(showing)));
        QCOMPARE(later, int(QDialog::Accepted));
        QCOMPARE(combo->currentText(), target);
    }
}

// The field that has the focus when the dialog opens offers its text selected, so
// that typing replaces it: on the first showing as on every later one.
void tst_HrefDialog::focusedTextSelectedOnEveryShowing()
{
    const auto focusedSelection = [] {
        QWidget *focus = QApplication::focusWidget();
        if (focus == fmHref->edHref)
            return QStringLiteral("edHref: ") + fmHref->edHref->selectedText();
        if (focus == fmHref->cbTarget)
            return QStringLiteral("cbTarget: ") + fmHref->cbTarget->lineEdit()->selectedText();
        return nameOf(focus);
    };

    QString seen;
    // First showing: edHref has the focus with all of "*.html" selected, so typing replaces it.
    runDialog([&](QDialog *dialog) {
        seen = focusedSelection();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("index.html"));
        dialog->accept();
    });
    QCOMPARE(seen, QStringLiteral("edHref: *.html"));
    QCOMPARE(fmHref->edHref->text(), QStringLiteral("index.html"));

    // Second showing: opened on edHref again, the text is moved into cbTarget with Alt+T and typed
    // there, then the dialog is cancelled.
    runDialog([&](QDialog *dialog) {
        seen = focusedSelection();
        QTest::keyClick(fmHref, Qt::Key_T, Qt::AltModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("main"));
        dialog->reject();
    });
    QCOMPARE(seen, QStringLiteral("edHref: index.html"));

    runDialog([&](QDialog *dialog) {
        seen = focusedSelection();
        dialog->reject();
    });
    // The third showing opens in cbTarget, the field focused at the last close, with the cancelled
    // text kept and selected.
    QCOMPARE(seen, QStringLiteral("cbTarget: main"));
}

void tst_HrefDialog::selectAll_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("text");
    const int ctrl = Qt::ControlModifier;
    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // Ctrl+A and Ctrl+Shift+A select the whole text without changing it; a plain A is typed at the
    // cursor and selects nothing.
    QTest::newRow("Ctrl+A in edHref") << "edHref" << ctrl << "index.html"
                                      << "index.html";
    QTest::newRow("Ctrl+Shift+A in edHref") << "edHref" << ctrlShift << "index.html"
                                            << "index.html";
    QTest::newRow("A in edHref") << "edHref" << 0 << ""
                                 << "index.htmla";
    QTest::newRow("Ctrl+A in cbTarget") << "cbTarget" << ctrl << "_blank"
                                        << "_blank";
    QTest::newRow("Ctrl+Shift+A in cbTarget") << "cbTarget" << ctrlShift << "_blank"
                                              << "_blank";
    QTest::newRow("A in cbTarget") << "cbTarget" << 0 << ""
                                   << "_blanka";
}

void tst_HrefDialog::selectAll()
{
    QFETCH(QString, field);
    QFETCH(int, modifiers);
    QFETCH(QString, selected);
    QFETCH(QString, text);
    fmHref->edHref->setText(QStringLiteral("index.html"));
    fmHref->cbTarget->setEditText(QStringLiteral("_blank"));
    QLineEdit *edit
            = field == QLatin1String("edHref") ? fmHref->edHref : fmHref->cbTarget->lineEdit();
    runDialog([&](QDialog *dialog) {
        controlNamed(field)->setFocus();
        // Cursor to the end with no selection, so any selection afterwards can only come from the
        // key.
        edit->end(false);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit->selectedText(), selected);
        QCOMPARE(edit->text(), text);
        dialog->reject();
    });
}

void tst_HrefDialog::mnemonics_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focused");
    QTest::newRow("Alt+H") << int(Qt::Key_H) << "edHref";
    QTest::newRow("Alt+T") << int(Qt::Key_T) << "cbTarget";
}

void tst_HrefDialog::mnemonics()
{
    QFETCH(int, key);
    QFETCH(QString, focused);
    runDialog([&](QDialog *dialog) {
        // Focus starts on Cancel so that a mnemonic moving it is visible in the result.
        fmHref->BitBtn2->setFocus();
        QTest::keyClick(dialog, Qt::Key(key), Qt::AltModifier);
        QCOMPARE(nameOf(QApplication::focusWidget()), focused);
        dialog->reject();
    });
}

// The underline of a label's accelerator letter lies below the text's baseline:
// the label must not cut it off.
void tst_HrefDialog::mnemonicUnderlinesDrawn_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Label1") << "Label1";
    QTest::newRow("Label2") << "Label2";
}

void tst_HrefDialog::mnemonicUnderlinesDrawn()
{
    QFETCH(QString, name);
    auto *label = qobject_cast<QLabel *>(controlNamed(name));
    QVERIFY(label);
    fmHref->show();
    QVERIFY(QTest::qWaitForWindowExposed(fmHref, LongWait));
    const QString caption = label->text();
    // The label is grabbed with its accelerator and again without '&'; the images can only differ
    // if the underline is drawn inside the label.
    const QImage withUnderline = label->grab().toImage();
    // remove() changes the string it is called on, so it works on a copy and caption stays whole
    // for the restore below.
    label->setText(QString(caption).remove(QLatin1Char('&')));
    const QImage without = label->grab().toImage();
    label->setText(caption);
    fmHref->hide();
    QVERIFY(withUnderline != without);
}

void tst_HrefDialog::textsKept()
{
    // OK keeps what was typed, and so does Cancel.
    answerLink(QStringLiteral("a.html"), QStringLiteral("_blank"), true);
    // Run directly, answered by answerLink with a.html and _blank; the next showing must show
    // both.
    QCOMPARE(fmHref->exec(), int(QDialog::Accepted));
    QString href, target;
    runDialog([&](QDialog *dialog) {
        href = fmHref->edHref->text();
        target = fmHref->cbTarget->currentText();
        // The edit made before Cancel must survive too, as the third showing checks.
        fmHref->edHref->setText(QStringLiteral("b.html"));
        dialog->reject();
    });
    QCOMPARE(href, QStringLiteral("a.html"));
    QCOMPARE(target, QStringLiteral("_blank"));
    runDialog([&](QDialog *dialog) {
        href = fmHref->edHref->text();
        target = fmHref->cbTarget->currentText();
        dialog->accept();
    });
    QCOMPARE(href, QStringLiteral("b.html"));
    QCOMPARE(target, QStringLiteral("_blank"));
}

void tst_HrefDialog::imagePathHidden()
{
    // The word "secret" in the path is a marker: no tooltip, status tip, what's-this text, label,
    // edit or window title may contain it.
    const QString path = QStringLiteral("/srv/site/img/secret-map.jpg");
    fmHref->setImagePath(path);
    QCOMPARE(fmHref->imagePath(), path);
    runDialog([&](QDialog *dialog) {
        QVERIFY(dialog->toolTip().isEmpty());
        for (QWidget *child : dialog->findChildren<QWidget *>()) {
            QVERIFY2(child->toolTip().isEmpty(), qPrintable(child->objectName()));
            QVERIFY(child->statusTip().isEmpty());
            QVERIFY(child->whatsThis().isEmpty());
            if (auto *label = qobject_cast<QLabel *>(child))
                QVERIFY(!label->text().contains(QStringLiteral("secret")));
            if (auto *edit = qobject_cast<QLineEdit *>(child))
                QVERIFY(!edit->text().contains(QStringLiteral("secret")));
        }
        QVERIFY(!dialog->windowTitle().contains(QStringLiteral("secret")));
        dialog->reject();
    });
}

void tst_HrefDialog::browse_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("link");
    // Links are made relative to the image's folder. The "prefix folder" row checks that img and
    // imgs are compared as whole folders: a character-wise common prefix would leave
    // "s/page.html". Without a picture only the file name remains.
    QTest::newRow("same folder") << "/tmp/x/site/map.jpg"
                                 << "/tmp/x/site/page.html"
                                 << "page.html";
    QTest::newRow("sub folder") << "/tmp/x/site/map.jpg"
                                << "/tmp/x/site/docs/page.html"
                                << "docs/page.html";
    QTest::newRow("sibling folder") << "/tmp/x/site/img/map.jpg"
                                    << "/tmp/x/site/docs/page.html"
                                    << "../docs/page.html";
    QTest::newRow("prefix folder") << "/tmp/x/site/img/map.jpg"
                                   << "/tmp/x/site/imgs/page.html"
                                   << "../imgs/page.html";
    QTest::newRow("no picture yet") << ""
                                    << "/tmp/x/site/docs/page.html"
                                    << "page.html";
}

void tst_HrefDialog::browse()
{
    QFETCH(QString, image);
    QFETCH(QString, chosen);
    QFETCH(QString, link);
    // The filter string alternates descriptions and patterns separated by '|'; descriptions()
    // keeps the description of each pair.
    QCOMPARE(fmHref->dlgOpenHref->filter(),
            QStringLiteral("html文書|*.html;*.htm|すべてのﾌｧｲﾙ|*.*"));
    QCOMPARE(FileFilter::descriptions(fmHref->dlgOpenHref->filter()),
            (QStringList { QStringLiteral("html文書"), QStringLiteral("すべてのﾌｧｲﾙ") }));
    int runs = 0;
    // The hook stands in for showing the dialog: it chooses the file and returns true as an
    // accepted dialog would. runs == 1 checks that one click opens exactly one dialog.
    OpenDialog::setTestHook([&runs, chosen](OpenDialog &dialog) {
        ++runs;
        dialog.choose(chosen);
        return true;
    });
    fmHref->setImagePath(image);
    fmHref->btnRef->click();
    QCOMPARE(runs, 1);
    QCOMPARE(fmHref->edHref->text(), link);
}

void tst_HrefDialog::browseCancelled()
{
    fmHref->edHref->setText(QStringLiteral("kept.html"));
    fmHref->setImagePath(QStringLiteral("/tmp/x/map.jpg"));
    // Returning false means cancelled: the file chosen inside must not reach edHref.
    OpenDialog::setTestHook([](OpenDialog &dialog) {
        dialog.choose(QStringLiteral("/tmp/x/other.html")); // looked at, then cancelled
        return false;
    });
    fmHref->btnRef->click();
    QCOMPARE(fmHref->edHref->text(), QStringLiteral("kept.html"));
}

void tst_HrefDialog::browseStartsFromLastFile()
{
    QStringList startedFrom;
    OpenDialog::setTestHook([&startedFrom](OpenDialog &dialog) {
        // Records where each run starts: empty the first time, then the file chosen by the run
        // before.
        startedFrom << dialog.fileName();
        dialog.choose(QStringLiteral("/tmp/x/site/docs/page.html"));
        return true;
    });
    fmHref->setImagePath(QStringLiteral("/tmp/x/site/map.jpg"));
    // The browse button is pressed inside the showing dialog, with Alt+R.
    for (int run = 1; run <= 2; ++run) {
        runDialog([&startedFrom, run](QDialog *dialog) {
            // Alt+R is btnRef's accelerator, pressed while the dialog's own event loop runs.
            QTest::keyClick(dialog, Qt::Key_R, Qt::AltModifier);
            // The button clicks a moment later.
            QTRY_COMPARE_WITH_TIMEOUT(startedFrom.size(), run, LongWait);
            dialog->accept();
        });
    }
    QCOMPARE(
            startedFrom, (QStringList { QString(), QStringLiteral("/tmp/x/site/docs/page.html") }));
    // The page in docs, taken relative to the image's folder.
    QCOMPARE(fmHref->edHref->text(), QStringLiteral("docs/page.html"));
}

void tst_HrefDialog::browseWithFileDialog()
{
    // Real folders and a real page file, because here a QFileDialog is shown and the page is
    // selected in it.
    const QDir site(m_program->folder() + QStringLiteral("site"));
    QVERIFY(site.mkpath(QStringLiteral("img")) && site.mkpath(QStringLiteral("docs")));
    const QString page = site.filePath(QStringLiteral("docs/page.html"));
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    fmHref->setImagePath(site.filePath(QStringLiteral("img/map.jpg")));

    struct Seen
    {
        QString nameFilter, directory, title;
        QStringList nameFilters, selected;
        bool hideDetails = false;
    } first, second;
    // Copies what the open file dialog presents into a Seen record, so it can be compared after
    // the dialog has closed.
    const auto look = [](Seen &seen, QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        seen.nameFilter = files->selectedNameFilter();
        seen.nameFilters = files->nameFilters();
        seen.directory = files->directory().absolutePath();
        seen.selected = files->selectedFiles();
        seen.title = files->windowTitle();
        seen.hideDetails = files->testOption(QFileDialog::HideNameFilterDetails);
    };
    answerModal([&](QDialog *dialog) {
        look(first, dialog);
        qobject_cast<QFileDialog *>(dialog)->selectFile(page);
        dialog->accept();
    });
    fmHref->btnRef->click();
    QCOMPARE(fmHref->edHref->text(), QStringLiteral("../docs/page.html"));
    // The filter string is converted to Qt's "description (patterns)" form, with *.* becoming *.
    QCOMPARE(first.nameFilters,
            (QStringList { QStringLiteral("html文書 (*.html *.htm)"),
                    QStringLiteral("すべてのﾌｧｲﾙ (*)") }));
    QVERIFY(first.hideDetails);
    // With HideNameFilterDetails set, the selected filter reads as the description alone.
    QCOMPARE(first.nameFilter, QStringLiteral("html文書")); // as the list shows it

    // A typed link does not decide where the second browse starts: it opens in docs with the page
    // chosen last selected, and the cancel leaves typed.html in place.
    fmHref->edHref->setText(QStringLiteral("typed.html"));
    answerModal([&](QDialog *dialog) {
        look(second, dialog);
        dialog->reject();
    });
    fmHref->btnRef->click();
    QCOMPARE(second.directory, site.filePath(QStringLiteral("docs")));
    QCOMPARE(second.selected, QStringList { page });
    QCOMPARE(second.nameFilter, QStringLiteral("html文書"));
    QCOMPARE(fmHref->edHref->text(), QStringLiteral("typed.html"));
}

void tst_HrefDialog::callerCaption_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("caption");
    QTest::newRow("double click on Graph") << "Graph"
                                           << "タグ設定";
    QTest::newRow("mnSDefault") << "mnSDefault"
                                << "その他の領域";
    QTest::newRow("btnDefault") << "btnDefault"
                                << "その他の領域";
}

void tst_HrefDialog::callerCaption()
{
    QFETCH(QString, sender);
    QFETCH(QString, caption);
    m_program->start();
    TfmMain *main = m_program->main();
    const QString photo
            = writePicture(m_program->folder(), QStringLiteral("photo.png"), QSize(40, 30));
    answerMapName(QStringLiteral("photo"));
    main->OpenImage(photo);
    // Stale title and path are set first, so the checks prove the caller sets both on every
    // opening.
    fmHref->setWindowTitle(QStringLiteral("stale"));
    fmHref->setImagePath(QStringLiteral("stale"));

    QString seenCaption, seenPath;
    answerModal([&](QDialog *dialog) {
        seenCaption = dialog->windowTitle();
        seenPath = fmHref->imagePath();
        dialog->reject();
    });
    if (sender == QLatin1String("Graph")) {
        main->mnSPoly->trigger();
        // Two clicks place polygon corners in picture coordinates, then the view's doubleClick
        // signal closes the polygon and opens the dialog.
        QTest::mouseClick(main->Graph, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(main->Graph, Qt::LeftButton, {}, QPoint(30, 5));
        emit main->Graph->doubleClick();
    } else if (sender == QLatin1String("mnSDefault"))
        main->mnSDefault->trigger();
    else
        main->btnDefault->click();
    QCOMPARE(seenCaption, caption);
    // The dialog gets the absolute path of the open image, not the path as passed in.
    QCOMPARE(seenPath, QFileInfo(photo).absoluteFilePath());
}

void tst_HrefDialog::firstShowingGivesDefaults()
{
    m_program->start();
    TfmMain *main = m_program->main();
    const QString photo
            = writePicture(m_program->folder(), QStringLiteral("photo.png"), QSize(40, 30));
    answerMapName(QStringLiteral("photo"));
    main->OpenImage(photo);
    // Accepting unchanged gives the defaults: a rect over the whole 40x30 picture, href "*.html",
    // no target attribute.
    acceptModal();
    main->mnSDefault->trigger();
    QCOMPARE(lastAreaLine(),
            QStringLiteral("  <area shape=\"rect\" coords=\"0,0 40,30\" href=\"*.html\">"));
}

void tst_HrefDialog::emptyFirstItemGivesNoTarget()
{
    m_program->start();
    TfmMain *main = m_program->main();
    const QString photo
            = writePicture(m_program->folder(), QStringLiteral("photo.png"), QSize(40, 30));
    answerMapName(QStringLiteral("photo"));
    main->OpenImage(photo);
    // Index 1 stands for a target picked for an earlier area, which the empty item must be able to
    // clear.
    fmHref->cbTarget->setCurrentIndex(1); // "_blank" from an earlier area
    QCOMPARE(fmHref->cbTarget->currentText(), QStringLiteral("_blank"));

    whileOpen([](QDialog *dialog) {
        QComboBox *target = fmHref->cbTarget;
        target->setFocus();
        target->showPopup();
        QWidget *popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        // Home selects the empty first item in the open list, and Return takes it.
        QTest::keyClick(target->view(), Qt::Key_Home); // the empty first item
        QTest::keyClick(target->view(), Qt::Key_Return);
        QCOMPARE(target->currentText(), QString());
        dialog->accept();
    });
    main->mnSDefault->trigger();
    // An empty target writes no target attribute at all, the same line as with the defaults.
    QCOMPARE(lastAreaLine(),
            QStringLiteral("  <area shape=\"rect\" coords=\"0,0 40,30\" href=\"*.html\">"));
}

QTEST_MAIN(tst_HrefDialog)
#include "tst_hrefdialog.moc"
