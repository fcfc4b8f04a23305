// Ctrl shortcuts by key position: the US letter of each key, and which action a key press triggers.
#include "platform/positionalshortcuts.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

#ifdef Q_OS_WIN
// Set-1 scan codes of a PC keyboard, as Windows key messages carry them.
constexpr quint32 KeyN = 0x31, KeyO = 0x18, KeyQ = 0x10, KeyP = 0x19, KeyA = 0x1e, KeyL = 0x26,
                  KeyZ = 0x2c, KeyM = 0x32, Key1 = 0x02, KeySemicolon = 0x27, KeyEscape = 0x01;
// N's code with the extended-key bit: another key that shares its low byte.
constexpr quint32 NotN = 0x131;
#else
// X11 keycodes of a PC keyboard as `xmodmap -pke` lists them for the us layout.
constexpr quint32 KeyN = 57, KeyO = 32, KeyQ = 24, KeyP = 33, KeyA = 38, KeyL = 46, KeyZ = 52,
                  KeyM = 58, Key1 = 10, KeySemicolon = 47, KeyEscape = 9;
// The evdev code of N, without X11's offset of 8.
constexpr quint32 NotN = 49;
#endif

// What a Russian layout types on those keys, as Qt names the keys.
constexpr int CyrillicTe = 0x0422, CyrillicShcha = 0x0429, CyrillicEf = 0x0424;

// Counts the key presses that reach it.
class KeyCounter : public QWidget
{
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        ++presses;
        QWidget::keyPressEvent(event);
    }
};

} // namespace

class TestPositionalShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void usLetter_data();
    void usLetter();
    void trigger_data();
    void trigger();
    void focusedEditorKeepsItsKey();
};

void TestPositionalShortcuts::initTestCase()
{
    installPositionalShortcuts();
    installPositionalShortcuts();
}

void TestPositionalShortcuts::usLetter_data()
{
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<int>("letter");

    QTest::newRow("N") << KeyN << int(Qt::Key_N);
    QTest::newRow("O") << KeyO << int(Qt::Key_O);
    QTest::newRow("Q, first of the top row") << KeyQ << int(Qt::Key_Q);
    QTest::newRow("P, last of the top row") << KeyP << int(Qt::Key_P);
    QTest::newRow("A, first of the home row") << KeyA << int(Qt::Key_A);
    QTest::newRow("L, last of the home row") << KeyL << int(Qt::Key_L);
    QTest::newRow("Z, first of the bottom row") << KeyZ << int(Qt::Key_Z);
    QTest::newRow("M, last of the bottom row") << KeyM << int(Qt::Key_M);
    QTest::newRow("digit 1") << Key1 << 0;
    QTest::newRow("semicolon, after L") << KeySemicolon << 0;
    QTest::newRow("Escape") << KeyEscape << 0;
    QTest::newRow("no scan code") << quint32(0) << 0;
    QTest::newRow("N's code, off by what the system adds") << NotN << 0;
}

void TestPositionalShortcuts::usLetter()
{
    QFETCH(quint32, scanCode);
    QFETCH(int, letter);
    QCOMPARE(usLetterAtScanCode(scanCode), letter);
}

void TestPositionalShortcuts::trigger_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<quint32>("scanCode");
    // Object name of the action triggered, empty for none.
    QTest::addColumn<QString>("triggered");

    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+Т on the N key") << CyrillicTe << ctrl << KeyN << QStringLiteral("New");
    QTest::newRow("Ctrl+Щ on the O key: the action is disabled")
        << CyrillicShcha << ctrl << KeyO << QString();
    QTest::newRow("Ctrl+Shift+Т: no action on Ctrl+Shift+N")
        << CyrillicTe << (ctrl | int(Qt::ShiftModifier)) << KeyN << QString();
    QTest::newRow("Т without Ctrl") << CyrillicTe << 0 << KeyN << QString();
    QTest::newRow("Ctrl+Ф on the A key: two actions share Ctrl+A")
        << CyrillicEf << ctrl << KeyA << QString();
    // A Latin layout types its own letter: Qt's matching alone decides.
    QTest::newRow("Dvorak's Ctrl+B on the N key") << int(Qt::Key_B) << ctrl << KeyN << QString();
    QTest::newRow("Ctrl+Т with no scan code") << CyrillicTe << ctrl << quint32(0) << QString();
}

void TestPositionalShortcuts::trigger()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(quint32, scanCode);
    QFETCH(QString, triggered);

    KeyCounter window;
    QMenuBar bar(&window);
    QMenu *menu = bar.addMenu(QStringLiteral("&Game"));
    QAction *newGame = menu->addAction(QStringLiteral("&New"));
    newGame->setObjectName(QStringLiteral("New"));
    newGame->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    QAction *open = menu->addAction(QStringLiteral("&Open"));
    open->setObjectName(QStringLiteral("Open"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    open->setEnabled(false);
    for (const char *name : {"All1", "All2"}) {
        QAction *all = menu->addAction(QLatin1String(name));
        all->setObjectName(QLatin1String(name));
        all->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    }
    // Another window's action never answers this one's keys.
    QWidget other;
    QAction *elsewhere = other.addAction(QStringLiteral("Elsewhere"));
    elsewhere->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));

    QStringList fired;
    QList<QAction *> actions = menu->actions();
    actions << elsewhere;
    for (QAction *action : std::as_const(actions))
        connect(action, &QAction::triggered, this,
                [&fired, action] { fired << action->objectName(); });

    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), scanCode, 0, 0,
                    QString());
    QApplication::sendEvent(&window, &press);
    QCOMPARE(fired, triggered.isEmpty() ? QStringList() : QStringList{triggered});
    // A key that triggers nothing goes on to the window as before.
    QCOMPARE(window.presses, triggered.isEmpty() ? 1 : 0);
}

void TestPositionalShortcuts::focusedEditorKeepsItsKey()
{
    // Ctrl+A selects all in a line edit, so there it is not the window's.
    QWidget window;
    auto *edit = new QLineEdit(QStringLiteral("text"), &window);
    QAction *all = window.addAction(QStringLiteral("All"));
    all->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    QSignalSpy spy(all, &QAction::triggered);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QKeyEvent press(QEvent::KeyPress, CyrillicEf, Qt::ControlModifier, KeyA, 0, 0, QString());
    QApplication::sendEvent(edit, &press);
    QCOMPARE(spy.count(), 0);

    edit->clearFocus();
    window.setFocus();
    QKeyEvent again(QEvent::KeyPress, CyrillicEf, Qt::ControlModifier, KeyA, 0, 0, QString());
    QApplication::sendEvent(&window, &again);
    QCOMPARE(spy.count(), 1);
}

QTEST_MAIN(TestPositionalShortcuts)
#include "tst_positionalshortcuts.moc"
