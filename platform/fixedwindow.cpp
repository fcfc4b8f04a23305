// Windows of one fixed size that no window system can maximise for good.
#include "platform/fixedwindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace {

constexpr Qt::WindowStates imposedStates = Qt::WindowMaximized | Qt::WindowFullScreen;

// Qt's Wayland client bounds every size the compositor configures by the
// window's maximum size, and a compositor may maximise a window whatever its
// size hints say (weston does). A maximised state then commits a size other
// than the configured one, a protocol error that ends the program. There the
// window keeps no maximum, takes the state for a frame and hands it back.
bool maximumSizeIsSafe()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

class SizeKeeper : public QObject
{
public:
    SizeKeeper(QWidget *window, const QSize &size) : QObject(window), m_size(size)
    {
        setObjectName(QStringLiteral("qt_tilvex_sizekeeper"));
        window->installEventFilter(this);
    }

    void setSize(const QSize &size) { m_size = size; }

    // Resizes window back unless a state the window system imposed sets its size.
    void restore(QWidget *window) const
    {
        if (!(window->windowState() & imposedStates) && window->size() != m_size)
            window->resize(m_size);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::WindowStateChange && (window->windowState() & imposedStates)) {
            // Queued: the window system's own resize to that state comes
            // after this event and must be taken before the state goes back.
            QPointer<QWidget> guard(window);
            QMetaObject::invokeMethod(
                this,
                [guard] {
                    if (guard)
                        guard->setWindowState(guard->windowState() & ~imposedStates);
                },
                Qt::QueuedConnection);
        } else if (event->type() == QEvent::Resize) {
            restore(window);
        }
        return false;
    }

private:
    QSize m_size;
};

} // namespace

void KeepWindowSize(QWidget *window, const QSize &size)
{
    // Found by name: only this file makes an object of that name.
    auto *keeper = static_cast<SizeKeeper *>(window->findChild<QObject *>(
        QStringLiteral("qt_tilvex_sizekeeper"), Qt::FindDirectChildrenOnly));
    if (keeper)
        keeper->setSize(size);
    else
        keeper = new SizeKeeper(window, size);
    const QSize maximum = maximumSizeIsSafe() ? size : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (window->minimumSize() != size)
        window->setMinimumSize(size);
    if (window->maximumSize() != maximum)
        window->setMaximumSize(maximum);
    keeper->restore(window);
}
