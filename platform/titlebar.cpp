// A dialog's own title bar, where the toolkit would draw one that offers to minimise and maximise.
#include "platform/titlebar.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

namespace {

// Draws a caption and close button in a strip across the top of a dialog, as a child widget of
// that dialog. The dialog's events reach the bar through an event filter: a resize widens it, a
// new title or activation repaints it, and the first show may move the dialog's children below it.
// installOwnTitleBar makes the dialog frameless before creating the bar, then reserves room by a
// top margin where a layout will honour it. No record of bars is kept: FindBar looks among the
// dialog's children, which is also how a second installation is noticed.
class OwnTitleBar : public QWidget
{
public:
    explicit OwnTitleBar(QWidget *dialog) : QWidget(dialog), m_close(new QToolButton(this))
    {
        // paintEvent fills the whole rectangle, so Qt need not erase it first; painting must go on
        // covering every pixel.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Follows the font but stays at least 26: a font 17 high gives a bar of 29 and a button of
        // 23, one 12 high gives 26 and 20.
        const int height = std::max(fontMetrics().height() + 12, 26);
        m_close->setAutoRaise(true);
        // A click on the button leaves the keyboard focus where it was in the dialog.
        m_close->setFocusPolicy(Qt::NoFocus);
        m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
        m_close->setToolTip(QStringLiteral("Close"));
        m_close->setFixedSize(height - 6, height - 6);
        // Closing as a window system's title-bar button does, with its meaning for the dialog.
        connect(m_close, &QToolButton::clicked, dialog, &QWidget::close);
        setGeometry(0, 0, dialog->width(), height);
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::Resize:
            // Only the width follows the dialog: the height was handed out by installOwnTitleBar
            // and room reserved for it, so it must not change.
            resize(dialog->width(), height());
            break;
        case QEvent::WindowTitleChange:
        case QEvent::ActivationChange:
            update();
            break;
        case QEvent::Show:
            // Show comes again after each hide; without the flag the children would sink by
            // another bar's height each time.
            if (!m_shown) {
                m_shown = true;
                clearChildren(dialog);
            }
            break;
        default:
            break;
        }
        return false;
    }

    void resizeEvent(QResizeEvent *) override
    {
        m_close->move(width() - m_close->width() - 3, (height() - m_close->height()) / 2);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPalette::ColorGroup group =
            window()->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
        painter.fillRect(rect(), palette().color(group, QPalette::Button));
        painter.setPen(palette().color(group, QPalette::Mid));
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
        painter.setPen(palette().color(group, QPalette::ButtonText));
        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        // The button's width is left free on both sides, so that the caption is centred in the
        // bar: with a button of 20, a bar 300 wide leaves 248 from x = 26.
        const QRect room = rect().adjusted(m_close->width() + 6, 0, -m_close->width() - 6, 0);
        painter.drawText(
            room, Qt::AlignCenter,
            QFontMetrics(font).elidedText(window()->windowTitle(), Qt::ElideRight, room.width()));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // The window system carries out the move, since a Wayland client cannot place its own
        // window.
        if (event->button() == Qt::LeftButton && window()->windowHandle())
            window()->windowHandle()->startSystemMove();
    }

    // No maximise, no window menu: a double or right click does nothing.
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }

private:
    // The children were placed for a client area at the top of the window.
    void clearChildren(QWidget *dialog)
    {
        // A layout already keeps clear of the bar through the contents margin.
        if (dialog->layout())
            return;
        for (QObject *object : dialog->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            // The bar stays at the top, and a child that is a window has its place on the screen,
            // not in the dialog.
            if (child && child != this && !child->isWindow())
                child->move(child->x(), child->y() + height());
        }
    }

    QToolButton *m_close;
    bool m_shown = false;
};

OwnTitleBar *FindBar(const QWidget *dialog)
{
    // A dynamic_cast, as the class has no Q_OBJECT for qobject_cast to go by.
    for (QObject *child : dialog->children()) {
        if (auto *bar = dynamic_cast<OwnTitleBar *>(child))
            return bar;
    }
    return nullptr;
}

} // namespace

bool needsOwnTitleBar(QStringView platformName, const QMargins &referenceFrame)
{
    // The prefix also takes in names such as "wayland-egl". A null frame, as when no window is
    // shown yet, gives false.
    return platformName.startsWith(u"wayland") && !referenceFrame.isNull();
}

bool needsOwnTitleBar(const QWidget *dialog)
{
    const QWindow *reference = nullptr;
    if (const QWidget *owner = dialog->parentWidget())
        reference = owner->window()->windowHandle();
    // Searched only while the owner gave no native window; the dialog itself is passed over, as
    // its own frame is the one in question.
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (reference)
            break;
        if (window != dialog && window->isVisible())
            reference = window->windowHandle();
    }
    return needsOwnTitleBar(QGuiApplication::platformName(),
                            reference ? reference->frameMargins() : QMargins());
}

int installOwnTitleBar(QWidget *dialog)
{
    // Returning here keeps a second call from adding the top margin again.
    if (const OwnTitleBar *bar = FindBar(dialog))
        return bar->height();
    // The title-bar hints alone would make Qt drop the frameless one again.
    dialog->setWindowFlags(dialog->windowType() | Qt::FramelessWindowHint);
    auto *bar = new OwnTitleBar(dialog);
    if (dialog->layout() || dialog->inherits("QMessageBox")) {
        // Added to the margins already set: a top margin of 9 and a bar of 26 make 35. A dialog
        // that gets none has its children moved at its first show.
        const QMargins margins = dialog->contentsMargins();
        dialog->setContentsMargins(margins + QMargins(0, bar->height(), 0, 0));
    }
    return bar->height();
}

int ownTitleBarHeight(const QWidget *dialog)
{
    const OwnTitleBar *bar = FindBar(dialog);
    return bar ? bar->height() : 0;
}
