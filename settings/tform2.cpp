// The settings dialog: step count, where new games start, and whether the shuffle is drawn.
#include "settings/tform2.h"

#include "platform/dialogform.h"
#include "platform/fixedwindow.h"
#include "platform/formfont.h"
#include "platform/screencentre.h"
#include "settings/globals.h"
#include "settings/inttext.h"
#include "settings/settingsstore.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

// The text as read out: the access key's '&' dropped, "&&" a plain '&'.
QString withoutAccessKey(const QString &text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

} // namespace

TForm2::TForm2(QWidget *parent) : QDialog(parent, DialogWindowFlags)
{
    setWindowTitle(QStringLiteral("Настройка"));
    keepWindowSize(this, {290, 225});
    setFont(formFont());

    // Created in tab order; no layouts, every control at its designed place.
    Button1 =
        placed(new QPushButton(QStringLiteral("&Записать"), this), "Button1", {18, 189, 120, 25});
    Button1->setDefault(true);
    Button2 =
        placed(new QPushButton(QStringLiteral("&Отмена"), this), "Button2", {167, 188, 107, 25});
    Edit1 = placed(new QLineEdit(this), "Edit1", {230, 19, 43, 21});
    Edit1->installEventFilter(this);
    GroupBox1 = placed(new QGroupBox(QStringLiteral("&Генерация новой игры"), this), "GroupBox1",
                       {17, 53, 257, 63});
    RadioButton1 =
        placed(new QRadioButton(QStringLiteral("От &классической выигрышной позиции"), GroupBox1),
               "RadioButton1", {12, 18, 225, 17});
    RadioButton1->setChecked(true);
    RadioButton2 = placed(new QRadioButton(QStringLiteral("От &текущей расстановки"), GroupBox1),
                          "RadioButton2", {12, 38, 222, 17});
    GroupBox2 = placed(new QGroupBox(QStringLiteral("&Визуализация"), this), "GroupBox2",
                       {17, 128, 257, 49});
    CheckBox1 =
        placed(new QCheckBox(QStringLiteral("&Показывать процесс перемешивания"), GroupBox2),
               "CheckBox1", {11, 21, 234, 17});
    Label1 = placed(new QLabel(QStringLiteral("Количество &итераций для новой игры"), this),
                    "Label1", {18, 22, 191, 13});
    // Its own buddy: the access key is drawn but leads nowhere, since no
    // control is linked to it; without a buddy Qt would print the '&'.
    Label1->setBuddy(Label1);
    // Screen readers name the field by the label it stands beside.
    Edit1->setAccessibleName(withoutAccessKey(Label1->text()));

    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
}

void TForm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // In the middle of the screen, not over the main window.
    centreOnScreen(this);
    FormShow();
}

void TForm2::FormShow()
{
    Edit1->setText(QString::number(Globals::IterationCount));
    if (Globals::GenerateFromCurrent != 0)
        RadioButton2->setChecked(true);
    else
        RadioButton1->setChecked(true);
    CheckBox1->setChecked(Globals::ShowShuffling);
    Edit1->setFocus();
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1) {
        if (event->type() == QEvent::KeyPress)
            return Edit1KeyPress(static_cast<QKeyEvent *>(event));
        // A typed digit replaces the whole number, unless a click placed the
        // cursor or the focus only comes back from the field's own menu.
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason)
                Edit1->selectAll();
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TForm2::Edit1KeyPress(const QKeyEvent *event) const
{
    switch (event->key()) {
    // These press the buttons or move the focus before any character is typed.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    // Editing keys that type no character.
    case Qt::Key_Delete:
        return false;
    case Qt::Key_Backspace:
        return true;
    default:
        break;
    }
    const QString text = event->text();
    if (text.isEmpty()) {
        // Some platforms give Ctrl+letter no text; it still types a control character.
        const bool control = event->modifiers() & Qt::ControlModifier;
        return control && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z;
    }
    return !std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

void TForm2::Button1Click()
{
    const SettingsRecord earlier = Globals::settings();
    // A number the rule cannot read becomes 0, which the range check refuses.
    Globals::setSettings({parseInteger(Edit1->text()).value_or(0),
                          RadioButton1->isChecked() ? 0 : 1, CheckBox1->isChecked()});

    if (CheckIterations(true) && SaveSettings(true)) {
        accept();
        return;
    }
    Globals::setSettings(earlier);
    Edit1->setFocus();
}

void TForm2::Button2Click()
{
    reject();
}
