// Every window keeps its size: a maximised or full-screen state is handed back,
// and the main window grows only where a frame leaves too little room.
#include "platform/messagedialog.h"
#include "settings/tform2.h"
#include "tests/ui/formstate.h"
#include "ui/tform1.h"
#include "ui/tform3.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

using WindowMaker = std::function<std::unique_ptr<QWidget>()>;
Q_DECLARE_METATYPE(WindowMaker)
Q_DECLARE_METATYPE(std::optional<QMargins>)

class TestWindowSize : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void clientSize_data();
    void clientSize();
    void imposedStateHandedBack_data();
    void imposedStateHandedBack();
    void messageBoxHandsMaximisedBack();
};

void TestWindowSize::init()
{
    useDefaultSettings();
}

void TestWindowSize::clientSize_data()
{
    QTest::addColumn<std::optional<QMargins>>("frame");
    QTest::addColumn<int>("menuBar");
    QTest::addColumn<QSize>("client");

    // 264 x 302 outside; the board is 256 x 256 below the menu bar.
    using Frame = std::optional<QMargins>;
    QTest::newRow("no frame") << Frame(QMargins()) << 21 << QSize(264, 302);
    QTest::newRow("frame that leaves room") << Frame({4, 20, 4, 4}) << 21 << QSize(256, 278);
    QTest::newRow("frame that leaves just room") << Frame({4, 21, 4, 4}) << 21 << QSize(256, 277);
    QTest::newRow("title bar too high") << Frame({3, 30, 3, 3}) << 22 << QSize(258, 278);
    QTest::newRow("sides too wide") << Frame({6, 20, 6, 4}) << 21 << QSize(256, 278);
    QTest::newRow("both too large") << Frame({10, 40, 10, 10}) << 25 << QSize(256, 281);
    // A compositor's own title bar, of a height the client is never told: no
    // band below the board, none of it cut.
    QTest::newRow("frame that cannot be counted") << Frame() << 21 << QSize(264, 277);
    QTest::newRow("frame that cannot be counted, taller menu") << Frame() << 25 << QSize(264, 281);
}

void TestWindowSize::clientSize()
{
    QFETCH(std::optional<QMargins>, frame);
    QFETCH(int, menuBar);
    QFETCH(QSize, client);
    QCOMPARE(TForm1::clientSize(QSize(264, 302), frame, menuBar), client);
}

void TestWindowSize::imposedStateHandedBack_data()
{
    QTest::addColumn<WindowMaker>("make");
    QTest::addColumn<Qt::WindowState>("state");

    const WindowMaker main = [] { return std::make_unique<TForm1>(); };
    const WindowMaker settings = [] { return std::make_unique<TForm2>(); };
    const WindowMaker about = [] { return std::make_unique<TForm3>(); };
    QTest::newRow("main window maximised") << main << Qt::WindowMaximized;
    QTest::newRow("main window full screen") << main << Qt::WindowFullScreen;
    QTest::newRow("settings maximised") << settings << Qt::WindowMaximized;
    QTest::newRow("about box maximised") << about << Qt::WindowMaximized;
    QTest::newRow("about box full screen") << about << Qt::WindowFullScreen;
}

void TestWindowSize::imposedStateHandedBack()
{
    QFETCH(WindowMaker, make);
    QFETCH(Qt::WindowState, state);

    const std::unique_ptr<QWidget> window = make();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QSize size = window->size();

    window->setWindowState(state);
    QTRY_VERIFY(!(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)));
    QTRY_COMPARE(window->size(), size);

    // Any other change of size is undone too.
    window->resize(size + QSize(100, 80));
    QTRY_COMPARE(window->size(), size);
}

void TestWindowSize::messageBoxHandsMaximisedBack()
{
    QPointer<QWidget> box; // null again once the box is gone
    bool found = false;
    QSize shown;
    bool handedBack = false;
    QTimer poll;
    poll.setInterval(10);
    int ticksLeft = 500;
    connect(&poll, &QTimer::timeout, [&] {
        if (!found) {
            box = QApplication::activeModalWidget();
            if (box) {
                found = true;
                shown = box->size();
                box->setWindowState(Qt::WindowMaximized);
            }
        } else if (!(box->windowState() & Qt::WindowMaximized) && box->size() == shown) {
            handedBack = true;
        }
        if (handedBack || --ticksLeft == 0) {
            poll.stop();
            if (box)
                box->close();
        }
    });
    poll.start();
    messageDlg(QStringLiteral("Победа !\rПеремешаем ?"), MessageKind::Confirmation);
    QVERIFY(found);
    QVERIFY(handedBack);
}

QTEST_MAIN(TestWindowSize)
#include "tst_windowsize.moc"
