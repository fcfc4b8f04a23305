// Placing a window in the middle of the screen, its frame counted.
#include "platform/screencentre.h"

#include "platform/displayserver.h"
#include "platform/windowplace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace {

// How often a window found elsewhere than asked is placed again.
constexpr int MaxPlacings = 4;

// The frame the window system reports, none while it cannot be right: a
// window manager that is still reparenting a window can make Qt report sides
// below zero, which would centre a window of no size.
std::optional<QMargins> reportedFrame(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return std::nullopt;
    return frame;
}

QPoint centredCorner(const QWidget *window, const QSize &size, const QMargins &frame)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return window->frameGeometry().topLeft();
    const QSize outer = size.grownBy(frame);
    const QRect area = screen->availableGeometry();
    return {area.x() + (area.width() - outer.width()) / 2,
            area.y() + (area.height() - outer.height()) / 2};
}

void placeAtCentre(QWidget *window, const QMargins &frame)
{
    const QPoint corner = centredCorner(window, window->size(), frame);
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

// Puts a window in place once more when it first is active. Window managers
// frame, place and activate a new window in orders of their own: a request
// that reached one before it managed the window may have put the client, not
// the frame, at the corner, and Qt then believes the window is where it was
// asked to be. Once active, the window is managed and its frame known, and
// it is asked for the corner once more. Even then a window manager may put the
// client at the corner (KWin over Xwayland, just after it frames a window),
// so the place is checked once the window manager has been quiet for a
// moment, and asked for again while it is wrong, a few times at most.
class FrameWatch : public QObject
{
public:
    FrameWatch(QWidget *window, const QMargins &assumed)
        : QObject(window), m_window(window), m_assumed(assumed)
    {
        window->installEventFilter(this);
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(WindowManagerQuietTime);
        connect(&m_quiet, &QTimer::timeout, this, &FrameWatch::check);
    }

    void restart(const QMargins &assumed)
    {
        m_assumed = assumed;
        m_placedWith.reset();
        m_checking = false;
        m_placings = 0;
        m_quiet.stop();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (m_checking) {
            // A window minimised meanwhile is checked once it is active again.
            if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowActivate)
                m_quiet.start();
            return false;
        }
        if (type != QEvent::WindowActivate && type != QEvent::Move)
            return false;
        const std::optional<QMargins> reported = placeableFrame();
        if (!reported)
            return false;
        // Some window managers tell a window's frame only after activating
        // it: until then the assumed frame stands in, and the window is put
        // in place again once its own is told. A window no one frames keeps
        // the watch, which then never has a new frame to place it for.
        const bool told = !reported->isNull();
        const QMargins frame = told ? *reported : m_assumed;
        if (m_placedWith != frame) {
            m_placedWith = frame;
            placeFor(frame, told);
        }
        if (told) {
            m_checking = true;
            m_quiet.start();
        }
        return false;
    }

private:
    // The frame the window system tells, unless the window cannot be placed now.
    std::optional<QMargins> placeableFrame() const
    {
        if (!m_window->windowHandle() || !m_window->isActiveWindow() ||
            (m_window->windowState() &
             (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
            return std::nullopt;
        return reportedFrame(m_window);
    }

    // Whether the window was asked to move. The size now, once active, not
    // the one centred with: a main window's client area shrinks to leave
    // room for its frame. A window already in place under its told frame is
    // not asked: a request that changes nothing, and the news of it, can
    // mislead Qt about the place.
    bool placeFor(const QMargins &frame, bool told)
    {
        QWindow *handle = m_window->windowHandle();
        const QPoint corner = centredCorner(m_window, m_window->size(), frame);
        if (told && frameOrigin(handle) == corner)
            return false;
        askFramePosition(handle, corner);
        ++m_placings;
        return true;
    }

    void check()
    {
        // Qt on X11 restores a minimised window it is asked to move (and a
        // window manager its owner with it): the check waits until it is back.
        if (m_window->isMinimized())
            return;
        const std::optional<QMargins> frame = placeableFrame();
        if (frame && !frame->isNull() && m_placings < MaxPlacings && placeFor(*frame, true)) {
            m_quiet.start();
            return;
        }
        m_window->removeEventFilter(this);
        deleteLater();
    }

    QWidget *m_window;
    QMargins m_assumed;
    std::optional<QMargins> m_placedWith;
    QTimer m_quiet;
    bool m_checking = false;
    int m_placings = 0;
};

} // namespace

void centreOnScreen(QWidget *window)
{
    QMargins frame = reportedFrame(window).value_or(QMargins());
    if (frame.isNull()) {
        // A window manager frames the windows alike: an owner's frame, or the
        // one of any window already framed, stands in until its own is known.
        if (const QWidget *owner = window->parentWidget())
            frame = reportedFrame(owner->window()).value_or(QMargins());
    }
    placeAtCentre(window, frame);
    if (onWayland())
        return;
    for (QObject *child : window->children()) {
        if (auto *watch = dynamic_cast<FrameWatch *>(child)) {
            watch->restart(frame);
            return;
        }
    }
    new FrameWatch(window, frame);
}
