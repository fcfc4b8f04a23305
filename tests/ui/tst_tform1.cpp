// The main window: start-up state, menu, fixed outer size and keys.
#include "settings/tform2.h"
#include "tests/common/expectedtexts.h"
#include "tests/common/modalwatch.h"
#include "tests/ui/formstate.h"
#include "ui/tform1.h"
#include "ui/tform3.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// The tests that start a new game expect exactly this board, so with default settings the first
// shuffle of each freshly made window has to give the same result. The 0 stands for the hole, here
// at index 8. A change to the shuffle or to the default settings makes this list out of date.
const Cells afterFirstGame{1, 2, 3, 4, 5, 10, 6, 7, 0, 13, 11, 12, 14, 9, 8, 15};

} // namespace

// Drives the real main window through key events, menu actions and accessible presses, then
// compares its board with the solved order or with the one known first shuffle. Each test builds
// its own form, so no board carries over from one test to the next. Tests that send keys wait
// until the form is exposed or active first. Results that arrive through the event loop are polled
// with the QTRY macros, while those due at once are compared directly.
class TestTForm1 : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and again before every data row, so each form
    // is built from default settings.
    void init();
    void startUp();
    void menu();
    void newGameAndVictoryPosition();
    void resizeIsUndone_data();
    void resizeIsUndone();
    void keys_data();
    void keys();
    void escapeAfterMenuUse_data();
    void escapeAfterMenuUse();
    void accessiblePressReturnsFirst_data();
    void accessiblePressReturnsFirst();
    void accessiblePressUnderModalWindow();
};

void TestTForm1::init()
{
    useDefaultSettings();
}

void TestTForm1::startUp()
{
    TForm1 form;
    form.show();
    // The frame is known only once the window system has shown the window, so the margins below
    // are read after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), ExpectedText::programTitle);
    // The outer size holds the frame that the window system reports.
    const QMargins frame = form.windowHandle()->frameMargins();
    QCOMPARE(form.frameGeometry().size(), QSize(264, 302));
    // The client area is what the frame leaves of 264 x 302. With margins of 4 at the sides and
    // bottom and 20 at the top, that is 256 x 278.
    QCOMPARE(form.size(),
             QSize(264 - frame.left() - frame.right(), 302 - frame.top() - frame.bottom()));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(cells(form), solved);
    // A solved board has nothing to put back, so the item starts disabled.
    QVERIFY(!form.MenuVictoryPosition->isEnabled());
    // The whole board fits below the menu bar.
    const QWidget *surface = form.centralWidget();
    // Four rows of 64-pixel tiles need 256 pixels.
    QVERIFY(surface->height() >= 256);
    // Index 15 is the last cell, row 3 and column 3, so both its offsets are 3 * 64 = 192.
    QCOMPARE(form.board().Tiles[15]->geometry(), QRect(192, 192, 64, 64));
    QCOMPARE(surface->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(surface->font().pixelSize(), 11);
    // The tiles sit at fixed coordinates, and a layout would move them.
    QVERIFY(surface->layout() == nullptr);
}

void TestTForm1::menu()
{
    TForm1 form;
    const QList<QAction *> top = form.menuBar()->actions();
    QCOMPARE(top.size(), 2);
    QCOMPARE(top[0]->text(), QStringLiteral("&Игра"));
    QCOMPARE(top[1]->text(), QStringLiteral("&?"));

    const QList<QAction *> game = form.N1->actions();
    // The separator counts as an action, so three entries make a list of four.
    QCOMPARE(game.size(), 4);
    QCOMPARE(game[0], form.N2);
    QCOMPARE(game[0]->text(), QStringLiteral("&Новая"));
    QCOMPARE(game[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(game[1], form.MenuVictoryPosition);
    QCOMPARE(game[1]->text(), QStringLiteral("&Выигрышная позиция"));
    QVERIFY(game[1]->shortcut().isEmpty());
    QVERIFY(game[2]->isSeparator());
    QCOMPARE(game[3], form.N5);
    QCOMPARE(game[3]->text(), QStringLiteral("&Параметры"));
    QCOMPARE(game[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));

    const QList<QAction *> help = form.N6->actions();
    QCOMPARE(help.size(), 1);
    QCOMPARE(help[0], form.N7);
    QCOMPARE(help[0]->text(), QStringLiteral("&О программе"));
}

void TestTForm1::newGameAndVictoryPosition()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Connected before the key press, so that the caption set at the very start of the shuffle is
    // recorded too.
    QSignalSpy titles(&form, &QWidget::windowTitleChanged);

    QTest::keyClick(&form, Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE(cells(form), afterFirstGame);
    // Each record is one title change with the new title as its argument. The first must already
    // show progress, and the last must restore the plain title.
    QCOMPARE(titles.first().first().toString(), ExpectedText::progressCaption(3));
    QCOMPARE(titles.last().first().toString(), ExpectedText::programTitle);
    QCOMPARE(form.windowTitle(), ExpectedText::programTitle);
    QVERIFY(form.MenuVictoryPosition->isEnabled());

    // trigger() runs the slot before it returns, so the board is compared without polling.
    form.MenuVictoryPosition->trigger();
    QCOMPARE(cells(form), solved);
    QVERIFY(!form.MenuVictoryPosition->isEnabled());
}

void TestTForm1::resizeIsUndone_data()
{
    QTest::addColumn<QSize>("dragged");
    QTest::newRow("larger") << QSize(500, 420);
    QTest::newRow("smaller than the board") << QSize(120, 90);
    QTest::newRow("wider only") << QSize(400, 302);
}

void TestTForm1::resizeIsUndone()
{
    QFETCH(QSize, dragged);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // This sets the client size, while the check below measures the outer size with the frame.
    form.resize(dragged);
    QTRY_COMPARE(form.frameGeometry().size(), QSize(264, 302));
}

void TestTForm1::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Esc") << int(Qt::Key_Escape) << QString(QChar(27)) << true;
    QTest::newRow("letter") << int(Qt::Key_A) << QStringLiteral("a") << false;
    QTest::newRow("Enter") << int(Qt::Key_Return) << QStringLiteral("\r") << false;
    QTest::newRow("space") << int(Qt::Key_Space) << QStringLiteral(" ") << false;
    QTest::newRow("arrow left") << int(Qt::Key_Left) << QString() << false;
    QTest::newRow("arrow up") << int(Qt::Key_Up) << QString() << false;
}

void TestTForm1::keys()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, closes);

    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The text is sent exactly as the row gives it, together with the key code, as a press
    // followed by a release.
    QTest::sendKeyEvent(QTest::Click, &form, Qt::Key(key), text, Qt::NoModifier);
    QCOMPARE(form.isVisible(), !closes);
    // No key in the table moves a tile, the arrows included.
    QCOMPARE(cells(form), solved);
}

namespace {

// Where the window system delivers a key: the open menu, else the focus widget.
QWidget *keyTarget()
{
    // An open popup takes the keyboard although the focus widget stays the same, so it is asked
    // for first.
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
}

// The target is looked up anew for each key, because the key before it may have opened or closed a
// menu.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(keyTarget(), key, modifiers);
}

// Presses item as a screen reader does, through its menu's accessible interface.
void pressAccessibly(QMenu *menu, QAction *item)
{
    QAccessibleInterface *entries = QAccessible::queryAccessibleInterface(menu);
    // The accessible children follow the order of the menu's actions, separators included, so N5
    // is child 3 of N1. The item must belong to the menu, as indexOf gives -1 otherwise.
    const int index = int(menu->actions().indexOf(item));
    entries->child(index)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

void TestTForm1::escapeAfterMenuUse_data()
{
    QTest::addColumn<QList<int>>("keys");
    // Esc presses that leave menus and the menu bar's keyboard mode first.
    QTest::addColumn<int>("escapesKept");

    QTest::newRow("nothing") << QList<int>{} << 0;
    // One tap of Alt moves the keyboard to the menu bar, and a second tap gives it back.
    QTest::newRow("Alt tapped") << QList<int>{Qt::Key_Alt} << 1;
    QTest::newRow("Alt tapped twice") << QList<int>{Qt::Key_Alt, Qt::Key_Alt} << 0;
    // The first Esc closes the open menu and the second leaves the menu bar, so the window must
    // survive two.
    QTest::newRow("menu opened from the keyboard") << QList<int>{Qt::Key_Alt, Qt::Key_Down} << 2;
    QTest::newRow("menu opened and closed")
        << QList<int>{Qt::Key_Alt, Qt::Key_Down, Qt::Key_Escape, Qt::Key_Escape} << 0;
    // Down opens the first menu and Return picks its first entry, which also ends the keyboard
    // mode.
    QTest::newRow("new game chosen from the menu")
        << QList<int>{Qt::Key_Alt, Qt::Key_Down, Qt::Key_Return} << 0;
}

void TestTForm1::escapeAfterMenuUse()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, escapesKept);

    TForm1 form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The keys must start from the window itself, or the count of Esc presses would mean something
    // else.
    QCOMPARE(QApplication::focusWidget(), &form);
    for (int key : keys)
        press(Qt::Key(key));
    for (int i = 0; i < escapesKept; ++i) {
        press(Qt::Key_Escape);
        QVERIFY2(form.isVisible(), "Esc closed the window while a menu had the keyboard");
    }
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(QApplication::focusWidget(), &form);
    // The tiles never take the focus from the window.
    for (const TPanel15 *tile : form.board().Tiles)
        QCOMPARE(tile->focusPolicy(), Qt::NoFocus);
    // With no menu left in between, the very next Esc must reach the window and close it.
    press(Qt::Key_Escape);
    QVERIFY(!form.isVisible());
}

void TestTForm1::accessiblePressReturnsFirst_data()
{
    QTest::addColumn<QString>("item");
    // The class name of the dialog expected, or empty for the item that changes the board instead.
    QTest::addColumn<QString>("dialog");
    QTest::newRow("Параметры") << QStringLiteral("N5") << QStringLiteral("TForm2");
    QTest::newRow("О программе") << QStringLiteral("N7") << QStringLiteral("TForm3");
    QTest::newRow("Новая") << QStringLiteral("N2") << QString();
}

void TestTForm1::accessiblePressReturnsFirst()
{
    QFETCH(QString, item);
    QFETCH(QString, dialog);
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The lookup goes by object name, so the actions must carry the names used in the table.
    auto *action = form.findChild<QAction *>(item);
    QVERIFY(action);
    QMenu *menu = action == form.N7 ? form.N6 : form.N1;

    // A dialog that opened inside the press would have to close before it returns.
    QString seen;
    // The watch closes the dialog it sees, so that its event loop ends and the test can go on. It
    // refers to seen, which is declared first and therefore outlives it.
    const ModalWatch<> watch([&seen](QWidget &modal) {
        seen = QString::fromLatin1(modal.metaObject()->className());
        modal.close();
    });
    pressAccessibly(menu, action);
    // Right after the press neither a dialog nor a changed board may show, since the item's work
    // has to wait for the event loop.
    QVERIFY(seen.isEmpty());
    QCOMPARE(cells(form), solved);
    if (dialog.isEmpty())
        QTRY_COMPARE(cells(form), afterFirstGame);
    else
        QTRY_COMPARE(seen, dialog);
}

void TestTForm1::accessiblePressUnderModalWindow()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Declared after the form, the box is destroyed first and has left its parent by the time the
    // form deletes its children.
    TForm3 about(&form);
    // Shown with show() and not exec(), so the test keeps control while the box blocks the form.
    about.setModal(true);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    // As the mouse cannot reach the menu behind a modal window, neither can a screen reader.
    pressAccessibly(form.N1, form.N2);
    pressAccessibly(form.N1, form.N5);
    // Waiting for nothing to happen needs an end point. The queued call comes behind whatever the
    // two presses may have queued for the form, so once the name changes, that work would have run
    // and would show below.
    QSignalSpy marker(&form, &QObject::objectNameChanged);
    QMetaObject::invokeMethod(
        &form, [&form] { form.setObjectName(QStringLiteral("done")); }, Qt::QueuedConnection);
    QTRY_COMPARE(marker.size(), 1);
    QCOMPARE(cells(form), solved);
    QCOMPARE(QApplication::activeModalWidget(), &about);
    QVERIFY(form.findChildren<TForm2 *>().isEmpty());
}

QTEST_MAIN(TestTForm1)
#include "tst_tform1.moc"
