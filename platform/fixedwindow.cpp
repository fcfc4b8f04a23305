// Windows of one fixed size that no window system can maximise, minimise or resize for good.
#include "platform/fixedwindow.h"

#include "platform/displayserver.h"
#include "platform/titlebar.h"
#include "platform/windowplace.h"
#include "platform/windowstates.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <optional>

namespace {

constexpr Qt::WindowStates imposedStates = Qt::WindowMaximized | Qt::WindowFullScreen;
// How long a window stays at a place before it counts as its own: a window
// manager's moves for a state come within milliseconds of each other.
constexpr std::chrono::milliseconds StayTime{50};

// Qt's Wayland client bounds every size the compositor configures by the
// window's maximum size, and a compositor may maximise a window whatever its
// size hints say (weston does). A maximised state then commits a size other
// than the configured one, a protocol error that ends the program. There the
// window keeps no maximum, takes the state for a frame and hands it back.
bool maximumSizeIsSafe()
{
    return !onWayland();
}

class SizeKeeper : public QObject
{
public:
    explicit SizeKeeper(QWidget *window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(WindowManagerQuietTime);
        connect(&m_quiet, &QTimer::timeout, this, &SizeKeeper::settle);
        m_remembering.setSingleShot(true);
        m_remembering.setInterval(StayTime);
        connect(&m_remembering, &QTimer::timeout, this, &SizeKeeper::rememberSettled);
    }

    void holdClient(const QSize &size)
    {
        m_client = size;
        m_outer.reset();
    }

    void holdOuter(const QSize &outer, const QSize &content)
    {
        m_outer = outer;
        m_content = content;
        considerFrame();
    }

    // The size hints and the size for the hold, unless a state the window
    // system imposed is in force: its frame and place are not the window's,
    // and a size sent now would carry them back with it once the state goes.
    void apply() const
    {
        QWidget *window = m_window;
        if (window->windowState() & imposedStates)
            return;
        const QSize held = heldSize();
        const QSize maximum = maximumSizeIsSafe() ? held : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        if (window->minimumSize() != held)
            window->setMinimumSize(held);
        if (window->maximumSize() != maximum)
            window->setMaximumSize(maximum);
        if (window->size() != held)
            window->resize(held);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::WindowStateChange:
            if (m_window->windowState() & imposedStates) {
                // A window still on its way back from a state keeps the place it
                // returns to: what was seen since is that state's.
                if (!m_returning && (!m_remembering.isActive() || !m_place))
                    m_place = m_recentPlace;
                // Nor does a place seen on the way into this state outlive it.
                m_recentPlace = m_place;
                m_remembering.stop();
                // Queued: the window system's own resize to that state comes
                // after this event and must be taken before the state goes back.
                QMetaObject::invokeMethod(this, &SizeKeeper::handBack, Qt::QueuedConnection);
            }
            // Back in its own state, the window keeps its size until the
            // window system tells it one: a Wayland compositor takes a size
            // sent before it has configured the state away for a protocol error.
            break;
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::Move:
            if (m_quiet.isActive()) {
                m_quiet.start();
                break;
            }
            considerFrame();
            if (event->type() == QEvent::Resize)
                apply();
            remember();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QSize heldSize() const
    {
        const QSize client =
            m_outer ? fittedClientSize(*m_outer, m_frame.value_or(QMargins()), m_content)
                    : m_client;
        return client + QSize(0, ownTitleBarHeight(m_window));
    }

    // The frame an outer size is held with. A window's first frame is taken
    // at once, and so is a Wayland client's, which the compositor settles
    // once; a frame that vanished is a state's, told before the state. Any
    // other new frame is taken once the window system has been quiet for a
    // while: a window manager leaving or entering a state of its own changes
    // frames on its way, in orders of its own.
    void considerFrame()
    {
        if (!m_outer || (m_window->windowState() & imposedStates))
            return;
        const std::optional<QMargins> frame = budgetFrame(m_window);
        if (m_frame && frame == *m_frame)
            return;
        const bool vanished = !onWayland() && frame && frame->isNull() && m_frame && *m_frame &&
                              !(*m_frame)->isNull();
        if (vanished)
            return;
        const bool first = !m_frame || !*m_frame || (*m_frame)->isNull();
        if (first || onWayland()) {
            m_frame = frame;
            apply();
        } else {
            m_reframing = true;
            m_quiet.start();
        }
    }

    // Where the window's frame sits in its own state and size, the player's
    // moves included. Read from the window, which the window system's news
    // reach all at once, not from the widget, which hears of a new place
    // before it hears of the new size that came with it. Some window
    // managers move a window for a state of theirs before they tell of the
    // state (half a maximised state first, say, which Qt does not report):
    // a place seen within a moment of a state is taken only when there is
    // no place the window stayed at for a while.
    void remember()
    {
        if (const std::optional<QPoint> place = ownPlace()) {
            m_recentPlace = place;
            m_remembering.start();
        }
    }

    // A place the window system tells before Qt has heard of it may be the
    // first step of a state (fluxbox takes the frame away first): it counts
    // once Qt has caught up, or once it is clear that Qt never will.
    void rememberSettled()
    {
        const std::optional<QPoint> place = ownPlace();
        if (!place)
            return;
        const QWindow *handle = m_window->windowHandle();
        if (!placeNewsArrived(handle)) {
            if (++m_newsWaits <= MaxNewsWaits) {
                m_remembering.start();
                return;
            }
            // A place Qt never heard of counts only in the size Qt holds: one
            // in a size the window system has moved on to (a starved window
            // manager half way into full screen) is that state's.
            if (windowSystemResized(handle)) {
                m_newsWaits = 0;
                return;
            }
        }
        m_newsWaits = 0;
        m_place = place;
        m_recentPlace = place;
    }

    // The frame's corner, unless the window is in a state or size not its
    // own, even a state Qt has yet to hear of (a window manager starved
    // between its steps: icewm, taking a window to full screen), or not
    // framed by a window manager that frames it: not yet, or no longer, as
    // when one takes the frame away for a state before it tells of the state
    // (fluxbox, moving the window to the screen's top first).
    std::optional<QPoint> ownPlace()
    {
        const QWidget *window = m_window;
        const QWindow *handle = window->windowHandle();
        if (!handle || onWayland() || (window->windowState() & imposedStates) ||
            !window->isVisible() || handle->geometry().size() != heldSize() ||
            windowSystemImposesState(handle))
            return std::nullopt;
        if (!handle->frameMargins().isNull())
            m_framed = true;
        else if (m_framed || !window->isActiveWindow())
            return std::nullopt;
        return frameOrigin(handle);
    }

    void handBack()
    {
        m_window->setWindowState(m_window->windowState() & ~imposedStates);
        if (!onWayland()) {
            m_returning = true;
            m_quiet.start();
        }
    }

    // Once the window system has gone quiet: a new frame is taken, and a
    // window back from a state of the window system's is put where it was.
    // Not every window manager puts it back, and what it tells meanwhile,
    // frame and place, is the state's as often as not. A window already back
    // is left alone: a request that changes nothing can mislead Qt about
    // where the window is.
    void settle()
    {
        if (m_window->windowState() & imposedStates)
            return;
        if (m_reframing) {
            m_reframing = false;
            const std::optional<QMargins> frame = budgetFrame(m_window);
            if (frame && !frame->isNull())
                m_frame = frame;
        }
        apply();
        QWindow *handle = m_window->windowHandle();
        if (m_returning && m_place && handle && frameOrigin(handle) != *m_place)
            askFramePosition(handle, *m_place);
        m_returning = false;
    }

    QWidget *m_window;
    QSize m_client;
    std::optional<QSize> m_outer;
    QSize m_content;
    // The frame the outer size is held with, once one is taken.
    std::optional<std::optional<QMargins>> m_frame;
    // The place the window stayed at for a while, and the last seen.
    std::optional<QPoint> m_place;
    std::optional<QPoint> m_recentPlace;
    QTimer m_quiet;
    QTimer m_remembering;
    bool m_returning = false;
    bool m_reframing = false;
    // Times the place the window system tells waited for Qt to hear of it.
    int m_newsWaits = 0;
    static constexpr int MaxNewsWaits = 4;
    // Whether a window manager has been seen to frame the window.
    bool m_framed = false;
};

SizeKeeper *keeperOf(QWidget *window)
{
    for (QObject *child : window->children()) {
        if (auto *keeper = dynamic_cast<SizeKeeper *>(child))
            return keeper;
    }
    if (window->windowType() == Qt::Dialog && needsOwnTitleBar(window))
        installOwnTitleBar(window);
    tellClearedWindowStates();
    return new SizeKeeper(window);
}

// Brings the modal window back in front: when it is minimised while the
// window it blocks is not, and when a window it blocks is activated (on
// Wayland by showing it anew).
class ModalFront : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::WindowActivate && type != QEvent::WindowStateChange) ||
            !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !window->isWindow() || !modal->isVisible())
            return false;
        if (modal != m_modal) {
            m_modal = modal;
            m_unansweredRemaps = 0;
        }
        if (type == QEvent::WindowStateChange) {
            const QWidget *owner =
                modal->parentWidget() ? modal->parentWidget()->window() : nullptr;
            if (window != modal || !modal->isMinimized() || (owner && owner->isMinimized()))
                return false;
        } else if (window == modal) {
            m_unansweredRemaps = 0;
            return false;
        }
        // Queued: the activation or state change in progress would win over ours.
        QPointer<QWidget> guard(modal);
        const bool remap = type == QEvent::WindowActivate && onWayland() &&
                           m_unansweredRemaps < MaxUnansweredRemaps;
        QMetaObject::invokeMethod(
            this,
            [this, guard, remap] {
                if (!guard || guard != QApplication::activeModalWidget())
                    return;
                if (remap) {
                    // A Wayland compositor tells no client that it minimised a window, and
                    // lets none unminimise one; a window shown anew comes up unminimised.
                    // QWidget's own hide: the dialog's would end its modal loop.
                    ++m_unansweredRemaps;
                    guard->QWidget::setVisible(false);
                    guard->QWidget::setVisible(true);
                }
                guard->setWindowState(guard->windowState() & ~Qt::WindowMinimized);
                guard->show();
                guard->raise();
                guard->activateWindow();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    // A compositor that gives the activation back to the blocked window at once
    // must not make the modal window blink for ever: shown anew twice without
    // being activated in between, it is left as it is.
    static constexpr int MaxUnansweredRemaps = 2;
    int m_unansweredRemaps = 0;
    // The modal window the count is for: a new one starts afresh.
    QPointer<QWidget> m_modal;
};

} // namespace

void keepWindowSize(QWidget *window, const QSize &size)
{
    SizeKeeper *keeper = keeperOf(window);
    keeper->holdClient(size);
    keeper->apply();
}

void keepOuterSize(QWidget *window, const QSize &outer, const QSize &content)
{
    SizeKeeper *keeper = keeperOf(window);
    keeper->holdOuter(outer, content);
    keeper->apply();
}

QSize fittedClientSize(QSize outer, std::optional<QMargins> frame, QSize content)
{
    if (!frame)
        return QSize(outer.width(), 0).expandedTo(content);
    return outer.shrunkBy(*frame).expandedTo(content);
}

std::optional<QMargins> budgetFrame(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    if (onWayland())
        return frame.isNull() ? std::nullopt : std::optional<QMargins>(frame);
    // Windows draws its frames at the screen's scale, as Qt draws the content:
    // the frame it tells is already the scaled one. A window manager on X11
    // knows nothing of Qt's scale, so there the frame keeps its device size.
    if (QGuiApplication::platformName() == QLatin1String("windows"))
        return frame;
    const qreal scale = window->devicePixelRatioF();
    const auto device = [scale](int side) { return int(std::lround(side * scale)); };
    return QMargins(device(frame.left()), device(frame.top()), device(frame.right()),
                    device(frame.bottom()));
}

void keepModalWindowsInFront()
{
    static QPointer<ModalFront> installed;
    if (installed || !qApp)
        return;
    installed = new ModalFront(qApp);
    qApp->installEventFilter(installed);
}
