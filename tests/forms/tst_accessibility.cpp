// What a screen reader learns of the windows: each control's role, name and state
// as Qt's accessibility interfaces give them to AT-SPI.
#include "MainForm.h"
#include "MapForm.h"
#include "MenuItem.h"
#include "PictureView.h"
#include "SpeedButton.h"
#include "TagForm.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QtTest>

using namespace TestSupport;

namespace {

// Asks Qt for the object's interface and, when there is none, logs the class name, so a failing
// QVERIFY has a cause in the log.
QAccessibleInterface *accessible(QObject *object)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(object);
    if (!interface)
        qWarning("no accessible interface for %s", object->metaObject()->className());
    return interface;
}

// Maps a data row's name to the main form's button; QHash::value gives nullptr for a name that is
// not in the table.
SpeedButton *button(const TfmMain *main, const QString &name)
{
    const QHash<QString, SpeedButton *> buttons {
        { QStringLiteral("btnOpen"), main->btnOpen },
        { QStringLiteral("btnTag"), main->btnTag },
        { QStringLiteral("btnCopy"), main->btnCopy },
        { QStringLiteral("btnRect"), main->btnRect },
        { QStringLiteral("btnCircle"), main->btnCircle },
        { QStringLiteral("btnPoly"), main->btnPoly },
        { QStringLiteral("btnDefault"), main->btnDefault },
        { QStringLiteral("btnBig"), main->btnBig },
        { QStringLiteral("btnSmall"), main->btnSmall },
    };
    return buttons.value(name);
}

} // namespace

class tst_Accessibility : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void toolButtons_data();
    void toolButtons();
    void shapeButtonsCheckedWhenDown();
    void mapNameField();
    void tagList();
    void pictureView();
};

// QtTest calls this after each test function, even a failed one, so answers queued for dialogs are
// dropped before the next test starts.
void tst_Accessibility::cleanup()
{
    dropPendingAnswers();
}

// Named by their tool tips, never by a glyph or a caption such as "■".
void tst_Accessibility::toolButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("checked");

    QTest::newRow("btnOpen") << "btnOpen"
                             << "開く" << false << false;
    QTest::newRow("btnTag") << "btnTag"
                            << "タグリストの表示" << true << false;
    QTest::newRow("btnCopy") << "btnCopy"
                             << "クリップボードへコピー" << false << false;
    // Only btnRect is expected to be down after start; the zoom, copy and open buttons are not
    // checkable at all.
    QTest::newRow("btnRect") << "btnRect"
                             << "長方形 (rect)" << true << true;
    QTest::newRow("btnCircle") << "btnCircle"
                               << "円 (circle)" << true << false;
    QTest::newRow("btnPoly") << "btnPoly"
                             << "多角形 (poly)" << true << false;
    QTest::newRow("btnDefault") << "btnDefault"
                                << "その他の領域 (default)" << false << false;
    QTest::newRow("btnBig") << "btnBig"
                            << "ズームイン" << false << false;
    QTest::newRow("btnSmall") << "btnSmall"
                              << "ズームアウト" << false << false;
}

void tst_Accessibility::toolButtons()
{
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);
    QFETCH(bool, checkable);
    QFETCH(bool, checked);

    Program program;
    program.start();
    QAccessibleInterface *interface = accessible(button(program.main(), name));
    QVERIFY(interface);
    QCOMPARE(interface->text(QAccessible::Name), accessibleName);
    // A button that stays down is told as one that is checked or not.
    QCOMPARE(interface->role(), checkable ? QAccessible::CheckBox : QAccessible::Button);
    QCOMPARE(bool(interface->state().checkable), checkable);
    QCOMPARE(bool(interface->state().checked), checked);
}

void tst_Accessibility::shapeButtonsCheckedWhenDown()
{
    Program program;
    program.start();
    TfmMain *main = program.main();
    const auto checked = [&](SpeedButton *b) { return bool(accessible(b)->state().checked); };

    // Pressing one shape button releases the others, so rect, which starts checked, now reports
    // unchecked.
    QTest::mouseClick(main->btnPoly, Qt::LeftButton);
    QVERIFY(checked(main->btnPoly));
    QVERIFY(!checked(main->btnRect));
    main->mnSCircle->trigger(); // from the menu: the buttons follow
    QVERIFY(checked(main->btnCircle));
    QVERIFY(!checked(main->btnPoly));
}

// Named after the label beside it.
void tst_Accessibility::mapNameField()
{
    Program program;
    program.start();
    const QString photo
            = writePicture(program.folder(), QStringLiteral("photo.png"), QSize(40, 30));
    QString name;
    QAccessible::Role role = QAccessible::NoRole;
    // The handler runs when the map dialog opens during OpenImage. QVERIFY inside a lambda returns
    // only from the lambda, so name and role are copied out and compared after the call.
    answerModal([&](QDialog *dialog) {
        auto *map = qobject_cast<TfmMap *>(dialog);
        QVERIFY(map);
        QAccessibleInterface *field = accessible(map->edMapName);
        name = field->text(QAccessible::Name);
        role = field->role();
        dialog->accept();
    });
    program.main()->OpenImage(photo);
    // Zero pending answers shows that the dialog opened and the handler ran; otherwise name and
    // role would still hold their defaults.
    QCOMPARE(pendingAnswers(), 0);
    QCOMPARE(name, QStringLiteral("マップネーム"));
    QCOMPARE(role, QAccessible::EditableText);
}

// A window with its caption, holding a named text control.
void tst_Accessibility::tagList()
{
    Program program;
    program.start();
    // The menu item brings up the tag list window, fmTag, which the next lines query.
    program.main()->mnTagWindow->trigger();
    QAccessibleInterface *window = accessible(fmTag);
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("タグリスト"));

    QAccessibleInterface *text = accessible(fmTag->TagList);
    QCOMPARE(text->role(), QAccessible::EditableText);
    QCOMPARE(text->text(QAccessible::Name), QStringLiteral("タグリスト"));
    // The text control is the window's child at index 0.
    QCOMPARE(window->indexOfChild(text), 0);
}

// An image named 画像, described by the opened picture's size.
void tst_Accessibility::pictureView()
{
    Program program;
    program.start();
    TfmMain *main = program.main();
    QAccessibleInterface *view = accessible(main->Graph);
    QVERIFY(view);
    QCOMPARE(view->role(), QAccessible::Graphic);
    QCOMPARE(view->text(QAccessible::Name), QStringLiteral("画像"));
    // The description stays empty until a picture is opened.
    QCOMPARE(view->text(QAccessible::Description), QString());
    // The scroll box around it takes the focus, under the same name.
    QCOMPARE(accessible(main->ScrollBox1)->text(QAccessible::Name), QStringLiteral("画像"));

    // OpenImage brings up the map dialog, as in mapNameField; queuing an accept lets the call
    // return.
    acceptModal();
    main->OpenImage(writePicture(program.folder(), QStringLiteral("photo.png"), QSize(640, 480)));
    main->mnBig->trigger(); // the description tells the picture's size, not the view's
    // The separator is the multiplication sign ×, not the letter x.
    QCOMPARE(view->text(QAccessible::Description), QStringLiteral("640 × 480 ピクセル"));
}

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
