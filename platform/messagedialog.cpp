// The program's two modal message dialogs, "Error" and "Confirm".
#include "platform/messagedialog.h"

#include "platform/dialogform.h"
#include "platform/fixedwindow.h"
#include "platform/screencentre.h"
#include "platform/titlebar.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <utility>

namespace {

MessageDialogHook &hook()
{
    static MessageDialogHook current;
    return current;
}

// QMessageBox centres itself on its parent; these dialogs belong in the middle
// of the screen whatever window asked.
class ScreenCentredMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        // The box has its final size only here.
        QMessageBox::showEvent(event);
        keepWholePixels(this);
        holdSize();
        centreOnScreen(this);
    }

    bool event(QEvent *event) override
    {
        // Laid out while a window system's state is in force, the box would
        // fix its size with the state's place, which it keeps once the state goes.
        if (event->type() == QEvent::LayoutRequest &&
            (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            return QDialog::event(event);
        const bool handled = QMessageBox::event(event);
        // The box fixes its size again whenever it lays itself out, and a
        // maximum size the hold lifted would then meet a maximising compositor.
        if (event->type() == QEvent::LayoutRequest && isVisible()) {
            keepWholePixels(this);
            holdSize();
        }
        return handled;
    }

private:
    void holdSize() { keepWindowSize(this, size().shrunkBy({0, ownTitleBarHeight(this), 0, 0})); }
};

} // namespace

MessageDialogHook setMessageDialogHook(MessageDialogHook newHook)
{
    return std::exchange(hook(), std::move(newHook));
}

MessageResult messageDlg(const QString &text, MessageKind kind)
{
    if (hook())
        return hook()(text, kind);

    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    const bool confirm = kind == MessageKind::Confirmation;
    ScreenCentredMessageBox box(QApplication::activeWindow());
    box.setWindowFlags(DialogWindowFlags);
    box.setWindowTitle(confirm ? QStringLiteral("Confirm") : QStringLiteral("Error"));
    box.setIcon(confirm ? QMessageBox::Question : QMessageBox::Critical);
    box.setTextFormat(Qt::PlainText);
    box.setText(shown);
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton *cancel =
        confirm ? box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole) : ok;
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    // Before the box has a window, whose frame this decides.
    if (needsOwnTitleBar(&box))
        installOwnTitleBar(&box);

    if (const QScreen *screen = box.screen()) {
        if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            label->setWordWrap(true);
            label->setMaximumWidth(screen->availableGeometry().width() / 2);
        }
    }

    box.exec();
    return confirm && box.clickedButton() != ok ? MessageResult::Cancel : MessageResult::Ok;
}
