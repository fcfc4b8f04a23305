// The settings dialog: its layout, what it shows, what it accepts and refuses, and its key filter.
#include "settings/globals.h"
#include "settings/settingsstore.h"
#include "settings/tform2.h"
#include "settingsfiles.h"
#include "tests/common/messagerecorder.h"
#include "tests/common/settingsrecordtext.h"
#include "ui/tform1.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTestEventList>
#include <QTimer>

#include <memory>

namespace {

// The dialog must refuse a number with this exact text, the one the settings store's own check
// uses.
const QString RangeError =
    QStringLiteral("Значение количества итераций должно быть целым числом от 8 до 262144");

// The values in force before each test, and the file they would sit in.
const SettingsRecord Earlier{100, 0, false};

// Shown and active, so that keys and focus behave as for a user.
bool ShowActive(QWidget &widget)
{
    widget.show();
    QApplication::setActiveWindow(&widget);
    // The window system activates a window in its own time. Until then the focus widget may be
    // null and keys would go nowhere, so callers check this result before they send any.
    return QTest::qWaitForWindowActive(&widget);
}

} // namespace

// Each test builds a real dialog, drives it with keys, clicks or direct changes to its controls,
// and then looks at three places: the controls, the values in Globals and the bytes of the file.
// The dialog reads its starting values from Globals, so a test that needs others sets them before
// building it. Rows in the _data() functions feed the test of the same name.
class TestTForm2 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void layout_data();
    void layout();
    void textFits_data();
    void textFits();
    void dialogWindow();
    void tabOrder();
    void showsValuesInForce_data();
    void showsValuesInForce();
    void refuses_data();
    void refuses();
    void accepts_data();
    void accepts();
    void failedSaveKeepsEarlierValues();
    void typing_data();
    void typing();
    void focusReturns_data();
    void focusReturns();
    void shownAgain_data();
    void shownAgain();
    void keyTexts_data();
    void keyTexts();
    void closing_data();
    void closing();
    void openedFromTheMenu();
    void numberFieldName();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_fileName;
};

// Names the file without creating it, so a file found later proves that something was saved.
// Globals are reset because they outlive each test.
void TestTForm2::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_fileName = m_dir->filePath(QStringLiteral("Tilvex.ini"));
    SetSettingsFile(NativePath::fromString(m_fileName));
    Globals::setSettings(Earlier);
}

void TestTForm2::layout_data()
{
    QTest::addColumn<QString>("name");
    // Empty stands for the dialog itself. Positions are relative to the parent, so those of the
    // radio buttons and the check box count from their group box.
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    QTest::newRow("Button1") << "Button1"
                             << "" << QRect(18, 189, 120, 25) << "&Записать";
    QTest::newRow("Button2") << "Button2"
                             << "" << QRect(167, 188, 107, 25) << "&Отмена";
    QTest::newRow("Edit1") << "Edit1"
                           << "" << QRect(230, 19, 43, 21) << "";
    QTest::newRow("GroupBox1") << "GroupBox1"
                               << "" << QRect(17, 53, 257, 63) << "&Генерация новой игры";
    QTest::newRow("RadioButton1") << "RadioButton1"
                                  << "GroupBox1" << QRect(12, 18, 225, 17)
                                  << "От &классической выигрышной позиции";
    QTest::newRow("RadioButton2") << "RadioButton2"
                                  << "GroupBox1" << QRect(12, 38, 222, 17)
                                  << "От &текущей расстановки";
    QTest::newRow("GroupBox2") << "GroupBox2"
                               << "" << QRect(17, 128, 257, 49) << "&Визуализация";
    QTest::newRow("CheckBox1") << "CheckBox1"
                               << "GroupBox2" << QRect(11, 21, 234, 17)
                               << "&Показывать процесс перемешивания";
    QTest::newRow("Label1") << "Label1"
                            << "" << QRect(18, 22, 191, 13)
                            << "Количество &итераций для новой игры";
}

void TestTForm2::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);

    TForm2 form;
    auto *widget = form.findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent.isEmpty() ? form.objectName() : parent);
    // The names alone could agree by chance; for the dialog's direct children the pointer settles
    // it.
    if (parent.isEmpty())
        QCOMPARE(widget->parentWidget(), &form);
    // Only a control showing text may grow, to the right, for its text.
    QCOMPARE(widget->pos(), geometry.topLeft());
    QCOMPARE(widget->height(), geometry.height());
    // Push buttons, the number field and the group boxes are left out, so their width must match
    // exactly.
    const bool showsText = qobject_cast<QLabel *>(widget) || qobject_cast<QCheckBox *>(widget) ||
                           qobject_cast<QRadioButton *>(widget);
    if (showsText)
        QVERIFY(widget->width() >= geometry.width());
    else
        QCOMPARE(widget->width(), geometry.width());
    // Stays empty for Edit1, which is none of the kinds below; its row expects an empty caption.
    QString text;
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        text = button->text();
    else if (auto *box = qobject_cast<QGroupBox *>(widget))
        text = box->title();
    else if (auto *label = qobject_cast<QLabel *>(widget))
        text = label->text();
    QCOMPARE(text, caption);
    // font() gives the family asked for, not the one the system puts in its place, so this passes
    // on machines without that font.
    QCOMPARE(widget->font().family(), QStringLiteral("MS Sans Serif"));
    // A size in pixels keeps the text in step with the fixed pixel geometry, whatever the screen's
    // resolution.
    QCOMPARE(widget->font().pixelSize(), 11);
}

// The limits are inclusive, as QRect::right() is left + width - 1. Label1 is laid out at 18 with
// width 191 and ends at column 208, so it may grow by 21 pixels before Edit1 begins.
void TestTForm2::textFits_data()
{
    QTest::addColumn<QString>("name");
    // The rightmost column the control may reach.
    QTest::addColumn<int>("limit");

    QTest::newRow("Label1, left of Edit1 at 230") << "Label1" << 229;
    // In a group box 257 wide: as much room on the right as on the left.
    QTest::newRow("RadioButton1") << "RadioButton1" << 257 - 1 - 12;
    // Columns run from 0 to 256; keeping 12 free on the right leaves 244. The designed right edge
    // is 12 + 222 - 1 = 233, so there are 11 pixels to spare.
    QTest::newRow("RadioButton2") << "RadioButton2" << 257 - 1 - 12;
    // The tightest row: the box ends at 11 + 234 - 1 = 244 by design and may reach 245, one pixel
    // more.
    QTest::newRow("CheckBox1") << "CheckBox1" << 257 - 1 - 11;
}

void TestTForm2::textFits()
{
    QFETCH(QString, name);
    QFETCH(int, limit);

    TForm2 form;
    auto *widget = form.findChild<QWidget *>(name);
    QVERIFY(widget);
    QString text;
    // Stays 0 for a label, which draws nothing before its text.
    int indicator = 0;
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        text = label->text();
    } else {
        // A row that names no label must name a button, because the cast is used without a test.
        text = qobject_cast<QAbstractButton *>(widget)->text();
        const QStyle *style = widget->style();
        const bool radio = qobject_cast<QRadioButton *>(widget);
        // The style draws the mark and a gap before the text, and both take room from the
        // control's width. Radio buttons and check boxes have separate metrics for each.
        indicator = style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth
                                             : QStyle::PM_IndicatorWidth,
                                       nullptr, widget) +
                    style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing
                                             : QStyle::PM_CheckBoxLabelSpacing,
                                       nullptr, widget);
    }
    // The ampersand only marks the access key and is not drawn, so it must not be measured.
    text.remove(QLatin1Char('&'));
    const int needed = indicator + QFontMetrics(widget->font()).horizontalAdvance(text);
    if (qEnvironmentVariableIsSet("TILVEX_WIDE_FONT") && name == QLatin1String("Label1")) {
        // The run that hides the narrow faces: the designed 191 pixels must be too few.
        QVERIFY2(needed > 191, qPrintable(QFontInfo(widget->font()).family()));
    }
    QVERIFY2(needed <= widget->width(),
             qPrintable(QStringLiteral("%1 needs %2 pixels in %3, font %4")
                            .arg(name)
                            .arg(needed)
                            .arg(widget->width())
                            .arg(QFontInfo(widget->font()).family())));
    // The other half of the bargain: a control wide enough for its text must still not run into
    // its neighbour or the edge of its box.
    QVERIFY(widget->geometry().right() <= limit);
}

// Covers what the window itself promises: a fixed size, no minimise or maximise button, Button1 as
// the default that Enter presses, a place in the middle of the screen, and the access keys.
void TestTForm2::dialogWindow()
{
    TForm1 mainWindow;
    TForm2 form(&mainWindow);
    QVERIFY(ShowActive(form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Настройка"));
    QCOMPARE(form.size(), QSize(290, 225));
    // Equal minimum and maximum sizes are what stop the user from resizing the window.
    QCOMPARE(form.minimumSize(), QSize(290, 225));
    QCOMPARE(form.maximumSize(), QSize(290, 225));
    // A layout would move the controls away from the fixed positions that layout() checks.
    QVERIFY(form.layout() == nullptr);
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(form.Button1->isDefault());
    QVERIFY(!form.Button2->isDefault());
    const QRect screen = form.screen()->availableGeometry();
    // The frame counts, title bar included, not just the area inside it.
    QCOMPARE(form.frameGeometry().center(), screen.center());
    // Access keys: the radio button's checks it; the label's leads nowhere.
    QTest::sendKeyEvent(QTest::Click, &form, Qt::Key(0x0422), QStringLiteral("т"), Qt::AltModifier);
    // Qt numbers a letter key by its capital's code point, and 0x0422 is the Т of "&текущей". The
    // focus moves at once, while the check mark waits for the animated click, hence the retry on
    // the next line.
    QCOMPARE(QApplication::focusWidget(), form.RadioButton2);
    QTRY_VERIFY(form.RadioButton2->isChecked()); // an animated click
    // 0x0418 is the И of "&итераций" in Label1. The focus must stay where the previous key put it.
    QTest::sendKeyEvent(QTest::Click, &form, Qt::Key(0x0418), QStringLiteral("и"), Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), form.RadioButton2);
}

void TestTForm2::tabOrder()
{
    TForm2 form;
    QVERIFY(ShowActive(form));
    QTRY_COMPARE(QApplication::focusWidget(), form.Edit1);

    QStringList visited;
    // Five presses make one full round. RadioButton2 is not visited, because Tab enters a group of
    // radio buttons at the checked one, and Earlier has GenerateFromCurrent 0, which checks
    // RadioButton1.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, (QStringList{"RadioButton1", "CheckBox1", "Button1", "Button2", "Edit1"}));
    // Tabbing in selects the number; a click into it only places the cursor.
    QCOMPARE(form.Edit1->selectedText(), QStringLiteral("100"));
    // Moves the focus away first, so that the click really brings it back.
    QTest::keyClick(form.Edit1, Qt::Key_Tab);
    QTest::mouseClick(form.Edit1, Qt::LeftButton, {}, QPoint(3, form.Edit1->height() / 2));
    QCOMPARE(QApplication::focusWidget(), form.Edit1);
    QVERIFY(!form.Edit1->hasSelectedText());
}

void TestTForm2::showsValuesInForce_data()
{
    QTest::addColumn<SettingsRecord>("settings");
    QTest::newRow("start without a file") << SettingsRecord{32, 0, false};
    QTest::newRow("from the current board, drawn") << SettingsRecord{262144, 1, true};
    // Any value but 0 chooses the second radio button, negative ones included.
    QTest::newRow("any non-zero start flag") << SettingsRecord{8, -5, false};
}

void TestTForm2::showsValuesInForce()
{
    QFETCH(SettingsRecord, settings);
    Globals::setSettings(settings);

    TForm2 form;
    QVERIFY(ShowActive(form));
    QCOMPARE(form.Edit1->text(), QString::number(settings.IterationCount));
    QCOMPARE(form.RadioButton1->isChecked(), settings.GenerateFromCurrent == 0);
    QCOMPARE(form.RadioButton2->isChecked(), settings.GenerateFromCurrent != 0);
    QCOMPARE(form.CheckBox1->isChecked(), settings.ShowShuffling);
    QTRY_COMPARE(QApplication::focusWidget(), form.Edit1);
    // The whole number is selected on opening, so the first digit typed replaces it.
    QCOMPARE(form.Edit1->selectedText(), form.Edit1->text());
}

void TestTForm2::refuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("7") << "7";
    QTest::newRow("262145") << "262145";
    QTest::newRow("empty") << "";
    // setText() goes past the key filter as pasting from the context menu does, so the check on
    // saving has to catch such text.
    QTest::newRow("pasted text that is no number") << "12a";
}

void TestTForm2::refuses()
{
    QFETCH(QString, text);
    TForm2 form;
    QVERIFY(ShowActive(form));
    QSignalSpy finished(&form, &QDialog::finished);
    form.Edit1->setText(text);
    // The other controls change too, so the test would notice if a refused number still let them
    // through.
    form.RadioButton2->setChecked(true);
    form.CheckBox1->setChecked(true);
    // Takes the focus off Edit1; finding it there at the end is then the dialog's doing.
    form.Button1->setFocus();

    MessageRecorder messages;
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    QCOMPARE(messages.texts, QStringList{RangeError});
    QCOMPARE(messages.kinds, QList<MessageKind>{MessageKind::Error});
    QVERIFY(form.isVisible());
    QCOMPARE(finished.count(), 0);
    // CheckIterations() puts 32 in place of a bad count. After a refusal the earlier 100 must be
    // in force all the same.
    QCOMPARE(Globals::settings(), Earlier);
    QVERIFY(!QFile::exists(m_fileName));
    QTRY_COMPARE(QApplication::focusWidget(), form.Edit1);
    // The refused text is kept and selected, ready to be typed over.
    QCOMPARE(form.Edit1->selectedText(), text);
}

void TestTForm2::accepts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("secondRadio");
    QTest::addColumn<bool>("checkBox");
    QTest::addColumn<int>("iterationCount");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("8, winning arrangement, not drawn")
        << "8" << false << false << 8 << QByteArray::fromHex("080000000000000000");
    QTest::newRow("262144, current board, drawn")
        << "262144" << true << true << 262144 << QByteArray::fromHex("000004000100000001");
    // The leading space and the $ are accepted: $40000 is hexadecimal 0x40000, or 262144. Typing
    // cannot produce this text, since the key filter drops both characters.
    QTest::newRow("pasted hexadecimal")
        << " $40000" << true << false << 262144 << QByteArray::fromHex("000004000100000000");
}

void TestTForm2::accepts()
{
    QFETCH(QString, text);
    QFETCH(bool, secondRadio);
    QFETCH(bool, checkBox);
    QFETCH(int, iterationCount);
    QFETCH(QByteArray, bytes);
    Globals::setSettings({100, 1, !checkBox}); // every setting changes

    // Lives longer than the first dialog, so messages from its closing would be recorded as well.
    MessageRecorder messages;
    {
        // The inner block destroys this dialog before the next is built, so what the second one
        // shows can only come from the stored values.
        TForm2 form;
        QVERIFY(ShowActive(form));
        QSignalSpy finished(&form, &QDialog::finished);
        form.Edit1->setText(text);
        (secondRadio ? form.RadioButton2 : form.RadioButton1)->setChecked(true);
        form.CheckBox1->setChecked(checkBox);
        QTest::mouseClick(form.Button1, Qt::LeftButton);

        QVERIFY(messages.texts.isEmpty());
        QCOMPARE(finished.count(), 1);
        QVERIFY(!form.isVisible());
    }
    QCOMPARE(Globals::settings(), (SettingsRecord{iterationCount, secondRadio ? 1 : 0, checkBox}));
    QCOMPARE(ReadAll(m_fileName), bytes);

    // A fresh dialog shows what was kept.
    TForm2 reopened;
    QVERIFY(ShowActive(reopened));
    QCOMPARE(reopened.Edit1->text(), QString::number(iterationCount));
    QCOMPARE(reopened.RadioButton2->isChecked(), secondRadio);
    QCOMPARE(reopened.RadioButton1->isChecked(), !secondRadio);
    QCOMPARE(reopened.CheckBox1->isChecked(), checkBox);
}

void TestTForm2::failedSaveKeepsEarlierValues()
{
    // A folder under the file's name makes the save fail, as a file cannot take its place.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Tilvex.ini")));
    TForm2 form;
    QVERIFY(ShowActive(form));
    QSignalSpy finished(&form, &QDialog::finished);
    // 500 is in range, so the number passes and only the save can go wrong.
    form.Edit1->setText(QStringLiteral("500"));
    form.RadioButton2->setChecked(true);
    form.CheckBox1->setChecked(true);

    MessageRecorder messages;
    QTest::mouseClick(form.Button1, Qt::LeftButton);

    QCOMPARE(messages.texts, QStringList{QStringLiteral("Не могу сохранить файл инициализации \"") +
                                         QDir::toNativeSeparators(m_fileName) + "\""});
    QVERIFY(form.isVisible());
    QCOMPARE(finished.count(), 0);
    // SaveSettings() leaves the values in memory alone when it fails, so it is up to the dialog
    // that the earlier ones are in force afterwards.
    QCOMPARE(Globals::settings(), Earlier);
    QTRY_COMPARE(QApplication::focusWidget(), form.Edit1);
}

// The events are only recorded here and replayed by typing(), since no dialog exists yet. Where a
// row expects "100", the key's usual effect would have given another text, so the row fails if the
// key gets through.
void TestTForm2::typing_data()
{
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<QString>("text"); // the field holds "100", all selected, at first

    QTestEventList digit;
    digit.addKeyClicks(QStringLiteral("25"));
    QTest::newRow("digits replace the selection") << digit << "25";

    QTestEventList letter;
    // All five keys are dropped before they reach the text; one that got through would replace the
    // selected "100".
    letter.addKeyClicks(QStringLiteral("a -+$"));
    QTest::newRow("letter, space, signs and $ do nothing") << letter << "100";

    QTestEventList backspace;
    // End clears the selection first. A working Backspace would then leave "10".
    backspace.addKeyClick(Qt::Key_End);
    backspace.addKeyClick(Qt::Key_Backspace);
    QTest::newRow("Backspace does nothing") << backspace << "100";

    QTestEventList selectedBackspace;
    selectedBackspace.addKeyClick(Qt::Key_Backspace);
    QTest::newRow("Backspace keeps a selection") << selectedBackspace << "100";

    QTestEventList paste;
    // With the cursor at the end, a paste of the clipboard's "77" would give "10077".
    paste.addKeyClick(Qt::Key_End);
    paste.addKeyClick(Qt::Key_V, Qt::ControlModifier);
    QTest::newRow("Ctrl+V does nothing") << paste << "100";

    QTestEventList cut;
    cut.addKeyClick(Qt::Key_X, Qt::ControlModifier);
    QTest::newRow("Ctrl+X does nothing") << cut << "100";

    QTestEventList undo;
    // The 7 replaces the selected number, so there is something to undo; a working undo would
    // bring back "100".
    undo.addKeyClicks(QStringLiteral("7"));
    undo.addKeyClick(Qt::Key_Z, Qt::ControlModifier);
    QTest::newRow("Ctrl+Z does nothing") << undo << "7";

    QTestEventList del;
    // Home clears the selection and puts the cursor before the "1", so Delete takes that one
    // digit.
    del.addKeyClick(Qt::Key_Home);
    del.addKeyClick(Qt::Key_Delete);
    QTest::newRow("Delete works") << del << "00";

    QTestEventList cursor;
    // From the end, two steps left put the cursor between "1" and "00", where the 9 goes in.
    cursor.addKeyClick(Qt::Key_End);
    cursor.addKeyClick(Qt::Key_Left);
    cursor.addKeyClick(Qt::Key_Left);
    cursor.addKeyClicks(QStringLiteral("9"));
    QTest::newRow("cursor keys work") << cursor << "1900";
}

void TestTForm2::typing()
{
    QFETCH(QTestEventList, events);
    QFETCH(QString, text);
    // An empty clipboard would make a paste that works look like one that does nothing.
    QApplication::clipboard()->setText(QStringLiteral("77"));

    TForm2 form;
    QVERIFY(ShowActive(form));
    QTRY_COMPARE(QApplication::focusWidget(), form.Edit1);
    QCOMPARE(form.Edit1->selectedText(), QStringLiteral("100"));
    events.simulate(form.Edit1);
    QCOMPARE(form.Edit1->text(), text);
    // None of these keys may close the dialog either.
    QVERIFY(form.isVisible());
}

// Coming back by keyboard selects the whole number; coming back by mouse or from a menu leaves the
// selection alone, so that the cursor's place is not lost.
void TestTForm2::focusReturns_data()
{
    QTest::addColumn<QString>("way");   // how the focus comes back to the number field
    QTest::addColumn<bool>("selected"); // the whole number selected, so a digit replaces it
    QTest::newRow("Tab") << "tab" << true;
    QTest::newRow("Shift+Tab") << "backtab" << true;
    QTest::newRow("click into it") << "click" << false;
    // The menu may have been opened to paste at the cursor.
    QTest::newRow("back from its context menu") << "context menu" << false;
}

void TestTForm2::focusReturns()
{
    QFETCH(QString, way);
    QFETCH(bool, selected);
    TForm2 form;
    QVERIFY(ShowActive(form));
    QTRY_COMPARE(QApplication::focusWidget(), form.Edit1);
    // The cursor inside the number, nothing selected.
    form.Edit1->setCursorPosition(1);
    QVERIFY(!form.Edit1->hasSelectedText());

    // Each branch first puts the focus next to Edit1 in the tab order that tabOrder() checks:
    // Button2 comes just before it and RadioButton1 just after, so one key is enough.
    if (way == "tab") {
        form.Button2->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else if (way == "backtab") {
        form.RadioButton1->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    } else if (way == "click") {
        form.Button2->setFocus(Qt::OtherFocusReason);
        QTest::mouseClick(form.Edit1, Qt::LeftButton, {}, QPoint(2, form.Edit1->height() / 2));
    } else {
        // The event carries the same point twice, relative to the field and on the screen; the
        // menu opens at the second.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2),
                               form.Edit1->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(form.Edit1, &menu);
        // The menu has to be open before it can be closed: the pointer is null until then, and the
        // next line uses it.
        QTRY_VERIFY(QApplication::activePopupWidget());
        QApplication::activePopupWidget()->close();
    }
    QTRY_COMPARE(QApplication::focusWidget(), form.Edit1);
    QCOMPARE(form.Edit1->selectedText(), selected ? QStringLiteral("100") : QString());
}

void TestTForm2::shownAgain_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("minimised and restored") << "minimise";
}

void TestTForm2::shownAgain()
{
    QFETCH(QString, way);
    // What the player typed and chose stays when the window system shows the dialog again.
    TForm2 form;
    QVERIFY(ShowActive(form));
    QTRY_COMPARE(QApplication::focusWidget(), form.Edit1);
    // Opening selected the whole "100", so these keys replace it.
    QTest::keyClicks(form.Edit1, QStringLiteral("25"));
    form.RadioButton2->setChecked(true);
    form.CheckBox1->setChecked(true);

    form.showMinimized();
    // The window system changes the state later, so both directions are waited for.
    QTRY_VERIFY(form.isMinimized());
    form.showNormal();
    QTRY_VERIFY(!form.isMinimized());
    QVERIFY(form.isVisible());

    // A dialog that filled its controls again each time it was shown would be back at "100",
    // RadioButton1 and an empty check box here.
    QCOMPARE(form.Edit1->text(), QStringLiteral("25"));
    QVERIFY(form.RadioButton2->isChecked());
    QVERIFY(form.CheckBox1->isChecked());
}

void TestTForm2::keyTexts_data()
{
    // What the same keys carry as text differs between platforms.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("keyText");
    QTest::addColumn<QString>("text"); // from "100" with the cursor after the "1"

    // Delete must act by its key and take the first "0", leaving "10". A filter that judged by
    // text alone would drop it, as DEL is no digit.
    QTest::newRow("Delete carrying DEL") << int(Qt::Key_Delete) << 0 << "\x7f"
                                         << "10";
    // A paste at the cursor would give "17700".
    QTest::newRow("Ctrl+V carrying its control character")
        << int(Qt::Key_V) << int(Qt::ControlModifier) << "\x16"
        << "100";
    QTest::newRow("Ctrl+V carrying no text") << int(Qt::Key_V) << int(Qt::ControlModifier) << ""
                                             << "100";
    // The filter cannot rely on the text here, as there is none. A Backspace that worked would
    // leave "00".
    QTest::newRow("Backspace carrying no text") << int(Qt::Key_Backspace) << 0 << ""
                                                << "100";
}

void TestTForm2::keyTexts()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, keyText);
    QFETCH(QString, text);
    QApplication::clipboard()->setText(QStringLiteral("77"));

    TForm2 form;
    QVERIFY(ShowActive(form));
    QTRY_COMPARE(QApplication::focusWidget(), form.Edit1);
    // Home and Right clear the selection and leave the cursor after the "1", as the rows assume.
    QTest::keyClick(form.Edit1, Qt::Key_Home);
    QTest::keyClick(form.Edit1, Qt::Key_Right);
    // keyClick() works out the text from the key; this call takes the text from the row, so one
    // platform can stand in for another.
    QTest::sendKeyEvent(QTest::Click, form.Edit1, Qt::Key(key), keyText,
                        Qt::KeyboardModifiers(modifiers));
    QCOMPARE(form.Edit1->text(), text);
}

// The first three save and end as Accepted; the last three discard and end as Rejected.
enum class Closing { Enter, KeypadEnter, ClickSave, Escape, ClickCancel, TitleBar };
// Lets the enum travel through a test table as a QVariant. It has to stand at file level, before
// the first use in addColumn() and QFETCH.
Q_DECLARE_METATYPE(Closing)

void TestTForm2::closing_data()
{
    QTest::addColumn<Closing>("closing");
    QTest::addColumn<int>("result");
    // Held as int because the column is declared int, and a row's value must have exactly its
    // column's type.
    const int accepted = QDialog::Accepted;
    const int rejected = QDialog::Rejected;
    QTest::newRow("Enter presses Записать") << Closing::Enter << accepted;
    QTest::newRow("keypad Enter presses Записать") << Closing::KeypadEnter << accepted;
    QTest::newRow("click on Записать") << Closing::ClickSave << accepted;
    QTest::newRow("Esc presses Отмена") << Closing::Escape << rejected;
    QTest::newRow("click on Отмена") << Closing::ClickCancel << rejected;
    QTest::newRow("title-bar button") << Closing::TitleBar << rejected;
}

void TestTForm2::closing()
{
    QFETCH(Closing, closing);
    QFETCH(int, result);
    // 64 00 00 00 is 100, so the file holds the same values as Earlier, and a discarded dialog
    // must leave both as they are.
    const QByteArray earlierFile = QByteArray::fromHex("640000000000000000");
    QVERIFY(WriteAll(m_fileName, earlierFile));
    TForm2 form;
    QVERIFY(ShowActive(form));
    QTRY_COMPARE(QApplication::focusWidget(), form.Edit1);
    QSignalSpy finished(&form, &QDialog::finished);
    // Every setting changes.
    QTest::keyClicks(form.Edit1, QStringLiteral("64"));
    form.RadioButton2->setChecked(true);
    form.CheckBox1->setChecked(true);

    MessageRecorder messages;
    switch (closing) {
    case Closing::Enter:
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        break;
    case Closing::KeypadEnter:
        QTest::keyClick(form.Edit1, Qt::Key_Enter);
        break;
    case Closing::ClickSave:
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        break;
    case Closing::Escape:
        QTest::keyClick(form.Edit1, Qt::Key_Escape);
        break;
    case Closing::ClickCancel:
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        break;
    case Closing::TitleBar:
        // close() takes the same path as the title-bar button, a close event.
        form.close();
        break;
    }

    // Exactly one signal: a close handled twice, by a button and by the window, would show here.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), result);
    QVERIFY(messages.texts.isEmpty());
    if (result == QDialog::Accepted) {
        QCOMPARE(Globals::settings(), (SettingsRecord{64, 1, true}));
        // 40 00 00 00 is 64, typed over the selected "100".
        QCOMPARE(ReadAll(m_fileName), QByteArray::fromHex("400000000100000001"));
    } else {
        QCOMPARE(Globals::settings(), Earlier);
        QCOMPARE(ReadAll(m_fileName), earlierFile);
    }
}

void TestTForm2::openedFromTheMenu()
{
    Globals::setSettings({32, 0, false});
    TForm1 mainWindow;
    QVERIFY(ShowActive(mainWindow));

    // Turns null by itself when the dialog is destroyed, so it can be tested safely after the
    // dialog is gone.
    QPointer<TForm2> opened;
    bool ownedByMainWindow = false;
    // The dialog opens from the event loop, after the key.
    QTest::keyClick(&mainWindow, Qt::Key_O, Qt::ControlModifier);
    // Runs once the event loop turns, inside the wait below, when the dialog should be the active
    // modal window. If it is not, the lambda returns, the flag stays false and the wait times out
    // as a failure.
    QTimer::singleShot(0, this, [&] {
        opened = qobject_cast<TForm2 *>(QApplication::activeModalWidget());
        if (!opened)
            return;
        ownedByMainWindow = opened->parentWidget() == &mainWindow;
        opened->Edit1->setText(QStringLiteral("8"));
        opened->RadioButton2->setChecked(true);
        opened->Button1->click();
    });

    // True only if the lambda found the dialog, so the null pointer checked next means destroyed,
    // not never opened.
    QTRY_VERIFY(ownedByMainWindow);
    QVERIFY(opened.isNull()); // destroyed once closed
    QCOMPARE(Globals::settings(), (SettingsRecord{8, 1, false}));
    QCOMPARE(ReadAll(m_fileName), QByteArray::fromHex("080000000100000000"));

    // The next new game walks the eight steps.
    QSignalSpy titles(&mainWindow, &QWidget::windowTitleChanged);
    // The spy is connected before the game starts, so the very first title is caught.
    mainWindow.N2->trigger();
    QTRY_VERIFY(!titles.isEmpty());
    // One step of eight is 12.5 per cent, shown without its fraction. The old count of 32 would
    // have begun with 3, so the new number is in use without a restart.
    QCOMPARE(titles.first().first().toString(), QStringLiteral("Расчёт (12%)"));
}

void TestTForm2::numberFieldName()
{
    TForm2 dialog;
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(dialog.Edit1);
    // Qt names a field after the label whose buddy it is, but Label1 is its own buddy, so Edit1
    // needs its name given directly. The name is the caption without the ampersand.
    QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Количество итераций для новой игры"));
    // The label's access key still leads nowhere.
    QCOMPARE(dialog.Label1->buddy(), dialog.Label1);
}

// Widgets need a full QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestTForm2)
#include "tst_tform2.moc"
