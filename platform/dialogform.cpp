// What the program's fixed-size dialogs share: their window flags and how their controls are
// placed.
#include "platform/dialogform.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include <algorithm>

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

void placeControl(QWidget *control, const char *name, const QRect &geometry)
{
    control->setObjectName(QLatin1String(name));
    QRect placed = geometry;
    if (qobject_cast<QLabel *>(control)) {
        placed.setSize(geometry.size().expandedTo(control->sizeHint()));
    } else if (qobject_cast<QCheckBox *>(control) || qobject_cast<QRadioButton *>(control)) {
        // The indicator fits the designed height; only the text needs room.
        placed.setWidth(std::max(geometry.width(), control->sizeHint().width()));
    }
    placed.setRight(std::min(placed.right(), rightLimit(control, geometry)));
    control->setGeometry(placed);
}
