// Placing a window in the middle of the screen, its frame counted.
#include "platform/screencentre.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

QMargins KnownFrame(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void Place(QWidget *window, const QMargins &frame)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QSize outer = window->size().grownBy(frame);
    const QRect area = screen->availableGeometry();
    const QPoint corner(area.x() + (area.width() - outer.width()) / 2,
                        area.y() + (area.height() - outer.height()) / 2);
    // Widget and window are brought in step first: a size set while hidden
    // (a message box's) or a place the dialog chose over its owner stays
    // with the widget alone, and showing it would then put the window back
    // in step in a way that takes the frame's corner for the client's.
    window->move(corner);
    if (QWindow *handle = window->windowHandle()) {
        if (handle->size() != window->size())
            handle->resize(window->size());
        // The corner of the frame, whatever the window system knows of it yet.
        handle->setFramePosition(corner);
    }
}

// Centres the window again when its own frame turns out other than the one
// it was centred with.
class FrameWatch : public QObject
{
public:
    FrameWatch(QWidget *window, const QMargins &assumed) : QObject(window), m_assumed(assumed)
    {
        window->installEventFilter(this);
    }

    void assume(const QMargins &frame) { m_assumed = frame; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Move && type != QEvent::Resize && type != QEvent::WindowActivate)
            return false;
        auto *window = static_cast<QWidget *>(watched);
        const QMargins frame = KnownFrame(window);
        if (!frame.isNull() && frame != m_assumed) {
            m_assumed = frame;
            Place(window, frame);
        }
        if (type == QEvent::WindowActivate) {
            window->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QMargins m_assumed;
};

} // namespace

void CentreOnScreen(QWidget *window)
{
    QMargins frame = KnownFrame(window);
    const QWidget *owner = window->parentWidget();
    const bool framed = !frame.isNull();
    if (!framed && owner)
        frame = KnownFrame(owner->window());
    Place(window, frame);
    if (framed || !owner)
        return;
    for (QObject *child : window->children()) {
        if (auto *watch = dynamic_cast<FrameWatch *>(child)) {
            watch->assume(frame);
            return;
        }
    }
    new FrameWatch(window, frame);
}
