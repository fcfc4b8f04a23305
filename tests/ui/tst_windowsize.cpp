// Every window keeps its size: a maximised or full-screen state is handed back,
// and the main window grows only where a frame leaves too little room.
#include "platform/messagedialog.h"
#include "settings/tform2.h"
#include "tests/common/modalwatch.h"
#include "tests/ui/formstate.h"
#include "ui/tform1.h"
#include "ui/tform3.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <cmath>

#include <functional>
#include <memory>
#include <optional>

using WindowMaker = std::function<std::unique_ptr<QWidget>()>;
// Lets a test row carry a function that makes a window, so each row builds its own only when it
// runs.
Q_DECLARE_METATYPE(WindowMaker)
Q_DECLARE_METATYPE(std::optional<QMargins>)

class TestWindowSize : public QObject
{
    Q_OBJECT

private slots:
    // Repeated before every data row, so each window made by a row starts from default settings.
    void init();
    void clientSize_data();
    void clientSize();
    void imposedStateHandedBack_data();
    void imposedStateHandedBack();
    void messageBoxHandsMaximisedBack();
    void wholeAtScale_data();
    void wholeAtScale();
};

void TestWindowSize::init()
{
    useDefaultSettings();
}

// The expected width is 264 less the side margins but at least 256, and the height is 302 less top
// and bottom but at least 256 plus the menu bar. Margins are given as left, top, right, bottom.
void TestWindowSize::clientSize_data()
{
    QTest::addColumn<std::optional<QMargins>>("frame");
    QTest::addColumn<int>("menuBar");
    QTest::addColumn<QSize>("client");

    // 264 x 302 outside; the board is 256 x 256 below the menu bar.
    using Frame = std::optional<QMargins>;
    // An empty frame is a known frame of zero, unlike the rows with no value at all, so the client
    // takes the full 302 in height.
    QTest::newRow("no frame") << Frame(QMargins()) << 21 << QSize(264, 302);
    QTest::newRow("frame that leaves room") << Frame({4, 20, 4, 4}) << 21 << QSize(256, 278);
    // 302 - 21 - 4 = 277 is exactly 256 + 21, the last case in which the outer size can still be
    // kept.
    QTest::newRow("frame that leaves just room") << Frame({4, 21, 4, 4}) << 21 << QSize(256, 277);
    // 302 - 30 - 3 = 269 would cut the board, so the height grows to 256 + 22 = 278. The width
    // stays at 264 - 6 = 258.
    QTest::newRow("title bar too high") << Frame({3, 30, 3, 3}) << 22 << QSize(258, 278);
    QTest::newRow("sides too wide") << Frame({6, 20, 6, 4}) << 21 << QSize(256, 278);
    // Both minimums apply: 264 - 20 = 244 becomes 256, and 302 - 50 = 252 becomes 256 + 25 = 281.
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
    // The calculation is static and takes the frame as an argument, so frames this machine does
    // not have can be tried without a window.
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
    // Taken only after the window is exposed, when its size has been fitted to the real frame.
    const QSize size = window->size();

    window->setWindowState(state);
    // The state and the size may come back at different moments, so each is polled by itself.
    QTRY_VERIFY(!(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)));
    QTRY_COMPARE(window->size(), size);

    // Any other change of size is undone too.
    window->resize(size + QSize(100, 80));
    QTRY_COMPARE(window->size(), size);
}

// The message call blocks until its box closes, so a timer running inside the box's event loop
// does the work. One tick finds the box and maximises it, and later ticks look for the old state
// and size.
void TestWindowSize::messageBoxHandsMaximisedBack()
{
    QPointer<QWidget> box; // null again once the box is gone
    bool found = false;
    QSize shown;
    bool handedBack = false;
    QTimer poll;
    poll.setInterval(10);
    // 500 ticks of 10 ms give the box about five seconds before the test gives up.
    int ticksLeft = 500;
    connect(&poll, &QTimer::timeout, [&] {
        if (!found) {
            box = QApplication::activeModalWidget();
            if (box) {
                found = true;
                // The size before maximising is the one that has to come back.
                shown = box->size();
                box->setWindowState(Qt::WindowMaximized);
            }
        } else if (!(box->windowState() & Qt::WindowMaximized) && box->size() == shown) {
            handedBack = true;
        }
        // Success and timeout both end here, and closing the box lets the blocked call return.
        if (handedBack || --ticksLeft == 0) {
            poll.stop();
            if (box)
                box->close();
        }
    });
    // Must run before the call below, which does not return while the box is open.
    poll.start();
    messageDlg(QStringLiteral("Победа !\rПеремешаем ?"), MessageKind::Confirmation);
    QVERIFY(found);
    QVERIFY(handedBack);
}

namespace {

// Why control is not whole in its window at its scale, or nothing.
QString cutOf(const QWidget *control)
{
    // The parent is used unchecked, so only child widgets may be passed in.
    const QWidget *parent = control->parentWidget();
    const QString name = control->objectName().isEmpty()
                             ? QString::fromLatin1(control->metaObject()->className())
                             : control->objectName();
    if (!parent->rect().contains(control->geometry()))
        return name + QStringLiteral(" reaches outside its parent");
    // Qt paints a child within the device pixels its edges round to: an edge
    // in the first half of a pixel loses the pixel its frame's line lies in.
    const qreal scale = control->devicePixelRatioF();
    // The edges are measured from the window's corner, since rounding to device pixels depends on
    // the place in the whole window and not in the parent.
    const QPoint end =
        control->mapTo(control->window(), QPoint(control->width(), control->height()));
    for (const int edge : {end.x(), end.y()}) {
        const qreal device = edge * scale;
        const qreal fraction = device - std::floor(device);
        // At scale 1.25 an edge at 25 falls on 31.25 and is reported, while 24 gives 30 and 26
        // gives 32.5, which both pass. The small tolerance keeps rounding errors of the
        // multiplication from counting as a fraction.
        if (fraction > 1e-6 && fraction < 0.5 - 1e-6)
            return name + QStringLiteral(" ends %1 into a device pixel").arg(fraction);
    }
    QString text;
    int room = control->width();
    if (const auto *label = qobject_cast<const QLabel *>(control)) {
        // Wrapped text is judged by the height it needs at its present width, so the one-line
        // width test at the end is skipped.
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height())
                return name + QStringLiteral(" cuts its lines");
            return {};
        }
        text = label->text();
    } else if (const auto *box = qobject_cast<const QGroupBox *>(control)) {
        text = box->title();
        room -= 2 * control->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    } else if (const auto *button = qobject_cast<const QPushButton *>(control)) {
        text = button->text();
        room -= 2 * control->style()->pixelMetric(QStyle::PM_ButtonMargin);
    } else if (const auto *button = qobject_cast<const QAbstractButton *>(control)) {
        text = button->text();
        const bool radio = qobject_cast<const QRadioButton *>(control);
        room -= control->style()->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth
                                                    : QStyle::PM_IndicatorWidth) +
                control->style()->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing
                                                    : QStyle::PM_CheckBoxLabelSpacing);
    }
    // The ampersand marks the shortcut letter and takes no width of its own.
    text.remove(QLatin1Char('&'));
    // Controls of other kinds leave the text empty and pass here.
    if (!text.isEmpty() && control->fontMetrics().horizontalAdvance(text) > room)
        return name + QStringLiteral(" cuts its text \"%1\"").arg(text);
    return {};
}

QStringList cutsIn(const QWidget *window)
{
    QStringList cuts;
    // The search covers all levels, so controls inside group boxes are checked as well.
    for (const QWidget *control : window->findChildren<QWidget *>()) {
        // Hidden controls cut nothing the player sees, and a child that is a window of its own,
        // such as a popup menu, is not drawn inside this one.
        if (control->isVisibleTo(window) && !control->isWindow()) {
            const QString cut = cutOf(control);
            if (!cut.isEmpty())
                cuts << cut;
        }
    }
    return cuts;
}

} // namespace

void TestWindowSize::wholeAtScale_data()
{
    QTest::addColumn<WindowMaker>("make");
    // Instead of a window made: a message dialog of this kind, shown modally.
    QTest::addColumn<int>("message");

    // An empty function that must not be called. In its rows message is 0 or more and selects the
    // dialog branch, while -1 selects the window branch.
    const WindowMaker none;
    QTest::newRow("main window") << WindowMaker([] { return std::make_unique<TForm1>(); }) << -1;
    QTest::newRow("settings") << WindowMaker([] { return std::make_unique<TForm2>(); }) << -1;
    QTest::newRow("about box") << WindowMaker([] { return std::make_unique<TForm3>(); }) << -1;
    QTest::newRow("Confirm") << none << int(MessageKind::Confirmation);
    QTest::newRow("Error") << none << int(MessageKind::Error);
}

void TestWindowSize::wholeAtScale()
{
    // At the scale QT_SCALE_FACTOR sets for the run: 1, 1.25 or 1.75.
    QFETCH(WindowMaker, make);
    QFETCH(int, message);
    QStringList cuts;
    if (message < 0) {
        const std::unique_ptr<QWidget> window = make();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        cuts = cutsIn(window.get());
    } else {
        // The controls are measured while the box is on screen, and closing it lets the message
        // call return.
        ModalWatch<> watch([&cuts](QWidget &box) {
            cuts = cutsIn(&box);
            box.close();
        });
        // A long text, so that the label has to show that it has room for all its lines.
        messageDlg(QStringLiteral("Значение количества итераций должно быть целым числом от 8 до "
                                  "262144"),
                   MessageKind(message));
        // Without this, a box that never appeared would leave the list empty and the test would
        // pass.
        QVERIFY(watch.acted());
    }
    // Every cut found is named in the failure message, not just the first.
    QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestWindowSize)
#include "tst_windowsize.moc"
