// What the program's fixed-size dialogs share: their window flags and how their controls are
// placed.
#include "platform/dialogform.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The rightmost column a control at geometry may reach: short of the next
// control on its rows, and as far from its parent's right edge as it sits
// from the left one.
int rightLimit(const QWidget *control, const QRect &geometry)
{
    const QWidget *parent = control->parentWidget();
    if (!parent)
        return geometry.right();
    int limit = parent->width() - 1 - geometry.left();
    for (const QObject *object : parent->children()) {
        const auto *sibling = qobject_cast<const QWidget *>(object);
        if (!sibling || sibling == control || sibling->isWindow())
            continue;
        const QRect other = sibling->geometry();
        const bool sameRows = other.top() <= geometry.bottom() && other.bottom() >= geometry.top();
        if (sameRows && other.left() > geometry.left())
            limit = std::min(limit, other.left() - 1);
    }
    return std::max(limit, geometry.right());
}

} // namespace

int wholeLength(int start, int length, qreal scale)
{
    for (int grown = length; grown < length + 4; ++grown) {
        const qreal edge = (start + grown) * scale;
        const qreal fraction = edge - std::floor(edge);
        if (fraction < 1e-6 || fraction > 0.5 - 1e-6)
            return grown;
    }
    return length;
}

namespace {

const char DesignedGeometry[] = "tilvexDesignedGeometry";
// The helpers below carry no meta-object of their own, so a window finds its
// own one by name, never by findChild's type, which would take any child.
const QString ScaleWatchName = QStringLiteral("tilvexScaleWatch");
const QString WholePixelsName = QStringLiteral("tilvexWholePixels");

// Places a window's controls again once it is on a screen of another scale.
class ScaleWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ScreenChangeInternal && watched->isWidgetType()) {
            const QList<QWidget *> controls =
                static_cast<QWidget *>(watched)->findChildren<QWidget *>();
            for (QWidget *control : controls) {
                const QVariant designed = control->property(DesignedGeometry);
                if (designed.isValid())
                    placeControl(control, control->objectName().toLatin1().constData(),
                                 designed.toRect());
            }
        }
        return false;
    }
};

void watchScale(QWidget *window)
{
    if (window->findChild<QObject *>(ScaleWatchName, Qt::FindDirectChildrenOnly))
        return;
    auto *watch = new ScaleWatch(window);
    watch->setObjectName(ScaleWatchName);
    window->installEventFilter(watch);
}

} // namespace

void placeControl(QWidget *control, const char *name, const QRect &geometry)
{
    control->setObjectName(QLatin1String(name));
    control->setProperty(DesignedGeometry, geometry);
    QRect placed = geometry;
    if (qobject_cast<QLabel *>(control)) {
        placed.setSize(geometry.size().expandedTo(control->sizeHint()));
    } else if (qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control)) {
        // The indicator fits the designed height; only the text needs room.
        placed.setWidth(std::max(geometry.width(), control->sizeHint().width()));
    }
    placed.setRight(std::min(placed.right(), rightLimit(control, geometry)));
    if (QWidget *window = control->window(); window != control) {
        watchScale(window);
        const qreal scale = control->devicePixelRatioF();
        const QPoint origin = control->parentWidget()->mapTo(window, placed.topLeft());
        placed.setWidth(wholeLength(origin.x(), placed.width(), scale));
        placed.setHeight(wholeLength(origin.y(), placed.height(), scale));
    }
    control->setGeometry(placed);
}

namespace {

void growToWholePixels(QWidget *window)
{
    const qreal scale = window->devicePixelRatioF();
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (child->isWindow())
            continue;
        const QPoint origin = child->parentWidget()->mapTo(window, child->pos());
        const QSize whole(wholeLength(origin.x(), child->width(), scale),
                          wholeLength(origin.y(), child->height(), scale));
        if (whole != child->size())
            child->resize(whole);
    }
}

// Grows the window's children again whenever a layout places any of them
// anew: a layout moves and resizes a shown child with events told at once,
// so the child is grown before it is ever drawn cut.
class WholePixels : public QObject
{
public:
    explicit WholePixels(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Resize || type == QEvent::Move) && !m_growing) {
            m_growing = true;
            growToWholePixels(m_window);
            m_growing = false;
        }
        return false;
    }

private:
    QWidget *m_window;
    bool m_growing = false;
};

} // namespace

void keepWholePixels(QWidget *window)
{
    QObject *keeper = window->findChild<QObject *>(WholePixelsName, Qt::FindDirectChildrenOnly);
    if (!keeper) {
        keeper = new WholePixels(window);
        keeper->setObjectName(WholePixelsName);
    }
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (child->isWindow())
            continue;
        child->removeEventFilter(keeper);
        child->installEventFilter(keeper);
    }
    growToWholePixels(window);
}
