// Qt's own texts in the player's language; the game's texts and its dialogs' captions as they are.
#include "platform/messagedialog.h"
#include "platform/toolkittexts.h"
#include "settings/tform2.h"
#include "tests/common/modalwatch.h"
#include "tests/ui/formstate.h"
#include "ui/tform1.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>

// Installs the Russian translation of Qt's own texts once, then checks what it changes and what it
// must leave alone. The edit field's context menu has to come out in Russian, while the game's
// menus, the settings captions and the message dialogs' captions and buttons must keep their fixed
// wording. The translation has to be in place before the widgets are made, so the set-up belongs
// in initTestCase and a failure there stops the tests.
class TestToolkitTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fieldMenu();
    void gameTextsStay();
    void messageDialogsStay_data();
    void messageDialogsStay();
};

namespace {

// Only the language is compared, so Russian in any territory counts.
bool russianPlayer()
{
    return QLocale::system().language() == QLocale::Russian;
}

} // namespace

void TestToolkitTexts::initTestCase()
{
    useDefaultSettings();
    // As the program does at its start: the player's language. Where the
    // system cannot be told Russian (a Windows test run), Russian itself,
    // which the static program must carry.
    // The row that sets a Russian system: Qt must read it so.
    if (qEnvironmentVariableIsSet("TILVEX_RUSSIAN_PLAYER"))
        QVERIFY(russianPlayer());
    // A Russian system locale is used as it is, since it may carry the player's own list of
    // languages.
    const QLocale player = russianPlayer() ? QLocale::system() : QLocale(QLocale::Russian);
    QVERIFY(installToolkitTranslation(player));
}

void TestToolkitTexts::fieldMenu()
{
    TForm2 form;
    // The caller owns this menu. Declared after the form, it is deleted before the field it acts
    // on.
    const std::unique_ptr<QMenu> menu(form.Edit1->createStandardContextMenu());
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
    }
    // qtbase_ru.qm of Qt 6.4's translations.
    const QStringList russian{
        QStringLiteral("&Отменить действие"), QStringLiteral("&Повторить действие"),
        QStringLiteral("&Вырезать"),          QStringLiteral("&Копировать"),
        QStringLiteral("В&ставить"),          QStringLiteral("Удалить"),
        QStringLiteral("Выделить всё")};
    QCOMPARE(texts, russian);
}

void TestToolkitTexts::gameTextsStay()
{
    TForm1 form;
    QStringList menus;
    // Flattens the menu bar into one list, each top entry followed by its items as text|shortcut.
    // A separator has neither and becomes a bare "|". Every top entry must have a menu, as it is
    // used unchecked.
    for (const QAction *top : form.menuBar()->actions()) {
        menus << top->text();
        for (const QAction *item : top->menu()->actions())
            menus << item->text() + QLatin1Char('|') +
                         item->shortcut().toString(QKeySequence::NativeText);
    }
    // The native shortcut text can be translated as well, so this list also pins "Ctrl" in its
    // Latin spelling.
    const QStringList expected{QStringLiteral("&Игра"),
                               QStringLiteral("&Новая|Ctrl+N"),
                               QStringLiteral("&Выигрышная позиция|"),
                               QStringLiteral("|"),
                               QStringLiteral("&Параметры|Ctrl+O"),
                               QStringLiteral("&?"),
                               QStringLiteral("&О программе|")};
    QCOMPARE(menus, expected);

    TForm2 settings;
    QCOMPARE(settings.windowTitle(), QStringLiteral("Настройка"));
    QCOMPARE(settings.Button1->text(), QStringLiteral("&Записать"));
    QCOMPARE(settings.Button2->text(), QStringLiteral("&Отмена"));
}

void TestToolkitTexts::messageDialogsStay_data()
{
    // The kind travels as an int and is cast back to MessageKind in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("buttons");

    QTest::newRow("Confirm") << int(MessageKind::Confirmation) << "Confirm"
                             << QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")};
    QTest::newRow("Error") << int(MessageKind::Error) << "Error"
                           << QStringList{QStringLiteral("OK")};
}

void TestToolkitTexts::messageDialogsStay()
{
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(QStringList, buttons);

    QString seenCaption;
    QStringList seenButtons;
    // Set up before the call below, which returns only after the box has been closed from this
    // callback.
    ModalWatch<QMessageBox> watch([&](QMessageBox &box) {
        seenCaption = box.windowTitle();
        for (const QAbstractButton *button : box.buttons())
            seenButtons << button->text();
        box.reject();
    });
    messageDlg(QStringLiteral("Победа !\rПеремешаем ?"), MessageKind(kind));
    // Tells a box that never appeared apart from one with wrong texts.
    QVERIFY(watch.acted());
    QCOMPARE(seenCaption, caption);
    // The order of the buttons depends on the platform's style, so both lists are sorted: OK and
    // Cancel become Cancel, OK.
    seenButtons.sort();
    buttons.sort();
    QCOMPARE(seenButtons, buttons);
}

QTEST_MAIN(TestToolkitTexts)
#include "tst_toolkittexts.moc"
