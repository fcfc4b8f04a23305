// The about box: the program icon, its title and the credit.
#include "ui/tform3.h"

#include "platform/dialogform.h"
#include "platform/fixedwindow.h"
#include "platform/formfont.h"
#include "platform/screencentre.h"
#include "ui/programicon.h"

#include "buildfacts.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

QLabel *addLabel(QWidget *parent, const char *name, const QString &text, const QRect &bounds,
                 int boldPixelSize = 0)
{
    auto *label = new QLabel(text, parent);
    if (boldPixelSize > 0) {
        QFont font = label->font();
        font.setBold(true);
        font.setPixelSize(boldPixelSize);
        label->setFont(font);
    }
    return placed(label, name, bounds);
}

} // namespace

TForm3::TForm3(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(DialogWindowFlags);
    setWindowTitle(QStringLiteral("О программе"));
    setFont(formFont());
    keepWindowSize(this, {327, 191});

    // Created first so that it comes first in the tab order and has the focus.
    Button1 =
        placed(new QPushButton(QStringLiteral("&Закрыть"), this), "Button1", {225, 152, 75, 25});
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);

    Image1 = placed(new QLabel(this), "Image1", {12, 16, 35, 35});
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // 32 x 32 at its place; a scaled screen gets the larger render made for it.
    Image1->setPixmap(programIcon().pixmap(QSize(32, 32), devicePixelRatioF()));

    Label1 = addLabel(this, "Label1", QStringLiteral("Игра"), QRect(68, 20, 41, 20), 16);
    Label2 = addLabel(this, "Label2", QStringLiteral("ТИЛВЕКС"), QRect(70, 50, 114, 24), 19);

    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::HLine);
    Panel1->setFrameShadow(QFrame::Sunken);
    placeControl(Panel1, "Panel1", {67, 112, 232, 2});

    Label3 = addLabel(this, "Label3", QStringLiteral("Запрограммировал"), QRect(68, 121, 100, 13));
    // The publisher, as the package and the installer name it.
    Label5 =
        addLabel(this, "Label5", QString::fromUtf8(BuildFacts::publisher), QRect(70, 140, 85, 13));
    // The day of the first release.
    Label4 = addLabel(this, "Label4", QStringLiteral("16.12.2026"), QRect(69, 160, 54, 13));

    centreOnScreen(this);
}

void TForm3::keyPressEvent(QKeyEvent *event)
{
    // Esc presses the button rather than rejecting past it.
    if (event->matches(QKeySequence::Cancel)) {
        Button1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm3::Button1Click()
{
    close();
}
