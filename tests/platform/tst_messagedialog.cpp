// The message dialogs: the hook that answers them in tests, and the real dialogs answered by hand.
#include "platform/messagedialog.h"
#include "tests/common/expectedtexts.h"
#include "tests/common/messagerecorder.h"
#include "tests/common/modalwatch.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

// Answers message boxes by script and checks what messageDlg returns, either through a
// MessageRecorder that takes the dialog's place or through a real QMessageBox. For a real box an
// Answerer has to exist before messageDlg is called, since that call comes back only when the box
// has closed. While it runs, the watch finds the box, copies its look into a Seen and answers it;
// the test compares that copy afterwards. The two metatype declarations let the enums travel as
// columns of a data table.
Q_DECLARE_METATYPE(MessageKind)
Q_DECLARE_METATYPE(MessageResult)

namespace {

// ClickCancel needs a box that has a Cancel button, so the table pairs it with confirmations
// alone.
enum class Answer { ClickOk, ClickCancel, Enter, Escape, TitleBarClose };

// What the dialog showed when it came up.
struct Seen
{
    // Copies, not pointers into the box, so they can still be read once messageDlg has returned.
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    QString escapeButton;
    QString text;
    QRect frame;
    // Stays at -1 by -1 when no label is found, which fails the height checks instead of passing
    // them.
    QSize label;
    bool wrapped = false;
};

// The whole text must match, so a label with a mnemonic ampersand is not found. The result is null
// when nothing matches, and answerAs hands it straight to mouseClick.
QPushButton *buttonNamed(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text)
            return qobject_cast<QPushButton *>(button);
    }
    return nullptr;
}

// What box shows now.
Seen seenIn(const QMessageBox &box)
{
    Seen seen;
    seen.title = box.windowTitle();
    seen.icon = box.icon();
    for (const QAbstractButton *button : box.buttons())
        seen.buttons << button->text();
    // A box without such a button gives an empty string, which fails the comparison with a
    // button's text.
    seen.defaultButton = box.defaultButton() ? box.defaultButton()->text() : QString();
    seen.escapeButton = box.escapeButton() ? box.escapeButton()->text() : QString();
    seen.text = box.text();
    seen.frame = box.frameGeometry();
    // QMessageBox offers no accessor for its text label, so it is found by the object name Qt
    // gives it.
    if (const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        seen.label = label->size();
        seen.wrapped = label->wordWrap();
    }
    return seen;
}

void answerAs(QMessageBox &box, Answer answer)
{
    // Keys go where a user's would: to the focused child, from which an unhandled key climbs to
    // the box.
    QWidget *focus = box.focusWidget() ? box.focusWidget() : &box;
    switch (answer) {
    case Answer::ClickOk:
        QTest::mouseClick(buttonNamed(&box, QStringLiteral("OK")), Qt::LeftButton);
        break;
    case Answer::ClickCancel:
        QTest::mouseClick(buttonNamed(&box, QStringLiteral("Cancel")), Qt::LeftButton);
        break;
    case Answer::Enter:
        QTest::keyClick(focus, Qt::Key_Return);
        break;
    case Answer::Escape:
        QTest::keyClick(focus, Qt::Key_Escape);
        break;
    case Answer::TitleBarClose:
        // The window system's close request, as the title-bar button sends it.
        box.windowHandle()->close();
        break;
    }
}

// Once the message box is up and the active window, notes what it shows, then
// answers it as a user would.
struct Answerer
{
    // The action captures this, so an Answerer must not be copied or moved while its watch may
    // still act.
    explicit Answerer(Answer answer)
        : watch(
              [this, answer](QMessageBox &box) {
                  // Noted first, because the answer closes the box.
                  seen = seenIn(box);
                  answerAs(box, answer);
              },
              [](const QMessageBox &box) {
                  // A box can be visible before the window system makes it active; an answer in
                  // between would reach a box no user could type into yet.
                  return box.isVisible() && QApplication::activeWindow() == &box;
              })
    {}

    // Declared before watch, so it is built first and destroyed last: the watch's action never
    // writes to a dead Seen.
    Seen seen;
    ModalWatch<QMessageBox> watch;
};

} // namespace

class TestMessageDialog : public QObject
{
    Q_OBJECT

private slots:
    void hook();
    void realDialog_data();
    void realDialog();
    void longTextWrapsWithinHalfTheScreen();
};

void TestMessageDialog::hook()
{
    MessageRecorder outer(MessageResult::Cancel);
    QCOMPARE(messageDlg(QStringLiteral("a\rb"), MessageKind::Confirmation), MessageResult::Cancel);
    {
        // A hook set over another one answers alone, and hands the first one back.
        MessageRecorder inner(MessageResult::Ok);
        QCOMPARE(messageDlg(QStringLiteral("c"), MessageKind::Error), MessageResult::Ok);
        QCOMPARE(inner.texts, QStringList{QStringLiteral("c")});
        QCOMPARE(inner.kinds, QList<MessageKind>{MessageKind::Error});
    }
    QCOMPARE(messageDlg(QStringLiteral("d"), MessageKind::Error), MessageResult::Cancel);
    // "c" is absent, as the inner recorder took it. The carriage return arrives here unchanged;
    // the real dialog shows it as a line feed.
    QCOMPARE(outer.texts, (QStringList{QStringLiteral("a\rb"), QStringLiteral("d")}));
    QCOMPARE(outer.kinds, (QList<MessageKind>{MessageKind::Confirmation, MessageKind::Error}));
}

void TestMessageDialog::realDialog_data()
{
    QTest::addColumn<MessageKind>("kind");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<MessageResult>("result");

    const MessageKind confirm = MessageKind::Confirmation;
    const MessageKind error = MessageKind::Error;
    QTest::newRow("confirm: OK clicked") << confirm << Answer::ClickOk << MessageResult::Ok;
    QTest::newRow("confirm: Enter") << confirm << Answer::Enter << MessageResult::Ok;
    QTest::newRow("confirm: Cancel clicked")
        << confirm << Answer::ClickCancel << MessageResult::Cancel;
    QTest::newRow("confirm: Esc") << confirm << Answer::Escape << MessageResult::Cancel;
    QTest::newRow("confirm: title-bar close")
        << confirm << Answer::TitleBarClose << MessageResult::Cancel;
    QTest::newRow("error: OK clicked") << error << Answer::ClickOk << MessageResult::Ok;
    QTest::newRow("error: Enter") << error << Answer::Enter << MessageResult::Ok;
    // OK is the only button of an error box, so dismissing it also gives Ok, where a confirmation
    // gives Cancel.
    QTest::newRow("error: Esc") << error << Answer::Escape << MessageResult::Ok;
    QTest::newRow("error: title-bar close") << error << Answer::TitleBarClose << MessageResult::Ok;
}

void TestMessageDialog::realDialog()
{
    QFETCH(MessageKind, kind);
    QFETCH(Answer, answer);
    QFETCH(MessageResult, result);
    const bool confirm = kind == MessageKind::Confirmation;

    // The window that asks sits in a corner: the dialog still takes the middle of the screen.
    QWidget asker;
    asker.setGeometry(0, 0, 200, 150);
    asker.show();
    asker.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&asker));

    Answerer answerer(answer);
    QCOMPARE(messageDlg(ExpectedText::victoryQuestion, kind), result);
    // Without this, a box that was never answered by the watch would leave seen at its defaults
    // and the later failures would mislead.
    QVERIFY(answerer.watch.acted());
    const Seen &seen = answerer.seen;

    QCOMPARE(seen.title, confirm ? QStringLiteral("Confirm") : QStringLiteral("Error"));
    QCOMPARE(seen.icon, confirm ? QMessageBox::Question : QMessageBox::Critical);
    // The order of the buttons varies with the platform's style, so they are compared sorted.
    QStringList buttons = seen.buttons;
    buttons.sort();
    QCOMPARE(buttons, confirm ? (QStringList{"Cancel", "OK"}) : QStringList{"OK"});
    QCOMPARE(seen.defaultButton, QStringLiteral("OK"));
    QCOMPARE(seen.escapeButton, confirm ? QStringLiteral("Cancel") : QStringLiteral("OK"));
    // Shown with its line break as the box takes it.
    QCOMPARE(seen.text, QString(ExpectedText::victoryQuestion).replace(u'\r', u'\n'));
    // Room for two lines of text shows that the line break really splits the label.
    QVERIFY(seen.label.height() >= 2 * asker.fontMetrics().lineSpacing());

    const QRect area = asker.screen()->availableGeometry();
    // One pixel is left for rounding: in an area 1920 wide with its centre at 959, a frame 301
    // wide has its centre at 959 when placed at x 809 and at 960 when placed at 810.
    QVERIFY2(qAbs(seen.frame.center().x() - area.center().x()) <= 1 &&
                 qAbs(seen.frame.center().y() - area.center().y()) <= 1,
             qPrintable(QStringLiteral("dialog at (%1, %2) %3x%4")
                            .arg(seen.frame.x())
                            .arg(seen.frame.y())
                            .arg(seen.frame.width())
                            .arg(seen.frame.height())));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMessageDialog::longTextWrapsWithinHalfTheScreen()
{
    QStringList words;
    // Gives 469 characters with no line break among them, so a second line can come only from
    // wrapping.
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("число%1").arg(i);
    const QString text = words.join(QLatin1Char(' '));

    Answerer answerer(Answer::Enter);
    QCOMPARE(messageDlg(text, MessageKind::Error), MessageResult::Ok);
    QVERIFY(answerer.watch.acted());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(answerer.seen.text, text);
    QVERIFY(answerer.seen.wrapped);
    QVERIFY(answerer.seen.label.width() <= area.width() / 2);
    // wordWrap is just a setting; the height of three lines shows that the text was in fact
    // broken.
    QVERIFY(answerer.seen.label.height() >= 3 * QFontMetrics(QApplication::font()).lineSpacing());
}

QTEST_MAIN(TestMessageDialog)
#include "tst_messagedialog.moc"
