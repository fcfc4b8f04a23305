// What assistive technology sees of a panel: a push button named by its caption,
// or, on a panel grid, a table cell that keeps the button's press.
#include "platform/accessiblepanel.h"

#include "platform/inputhold.h"
#include "platform/panel.h"
#include "platform/panelgrid.h"

#include <QAccessible>
#include <QApplication>

namespace {

QAccessibleInterface *panelFactory(const QString &, QObject *object)
{
    if (auto *panel = qobject_cast<Panel *>(object)) {
        if (auto *grid = qobject_cast<PanelGrid *>(panel->parentWidget()))
            return new AccessibleGridCell(panel, grid);
        return new AccessiblePanel(panel);
    }
    if (auto *grid = qobject_cast<PanelGrid *>(object))
        return new AccessiblePanelGrid(grid);
    return nullptr;
}

// A modal dialog keeps the mouse away from every other window; the
// accessible press, which no modality blocks by itself, obeys it too.
bool pressable(const Panel *panel)
{
    if (panel->isHidden() || !panel->isEnabled())
        return false;
    const QWidget *modal = QApplication::activeModalWidget();
    return !modal || modal->isAncestorOf(panel);
}

} // namespace

AccessiblePanel::AccessiblePanel(Panel *panel, QAccessible::Role role)
    : QAccessibleWidget(panel, role)
{}

Panel *AccessiblePanel::panel() const
{
    return static_cast<Panel *>(widget());
}

QString AccessiblePanel::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name)
        return QAccessibleWidget::text(t);
    // The hidden panel's caption is a leftover and means nothing.
    return panel()->isHidden() ? QString() : panel()->text();
}

QStringList AccessiblePanel::actionNames() const
{
    if (!pressable(panel()))
        return {};
    return {pressAction()};
}

void AccessiblePanel::doAction(const QString &actionName)
{
    if (actionName != pressAction() || !pressable(panel()))
        return;
    // Queued on the panel, so a panel destroyed meanwhile is never clicked.
    QMetaObject::invokeMethod(
        panel(),
        [p = panel()] {
            // Nor in the middle of a handler that holds the input.
            whenInputFree(p, [p] {
                if (pressable(p))
                    p->Click();
            });
        },
        Qt::QueuedConnection);
}

QStringList AccessiblePanel::keyBindingsForAction(const QString &) const
{
    // Panels take no keyboard focus: no key presses them.
    return {};
}

AccessibleGridCell::AccessibleGridCell(Panel *panel, PanelGrid *grid)
    : AccessiblePanel(panel, QAccessible::Cell)
{
    // The grid is the panel's parent for life, and so reached through it.
    Q_ASSERT(panel->parentWidget() == grid);
}

PanelGrid *AccessibleGridCell::grid() const
{
    return static_cast<PanelGrid *>(panel()->parentWidget());
}

void *AccessibleGridCell::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface *>(this);
    return AccessiblePanel::interface_cast(t);
}

QAccessible::State AccessibleGridCell::state() const
{
    QAccessible::State state = AccessiblePanel::state();
    // The empty cell is a place on the board, shown as long as the board is.
    state.invisible = !grid()->isVisible();
    return state;
}

QRect AccessibleGridCell::rect() const
{
    if (!grid()->isVisible())
        return {};
    const QRect cell = grid()->cellRect(rowIndex(), columnIndex());
    return {grid()->mapToGlobal(cell.topLeft()), cell.size()};
}

int AccessibleGridCell::columnIndex() const
{
    return grid()->cellOf(panel()).x();
}

int AccessibleGridCell::rowIndex() const
{
    return grid()->cellOf(panel()).y();
}

QAccessibleInterface *AccessibleGridCell::table() const
{
    return QAccessible::queryAccessibleInterface(grid());
}

AccessiblePanelGrid::AccessiblePanelGrid(PanelGrid *grid)
    : QAccessibleWidget(grid, QAccessible::Table)
{}

PanelGrid *AccessiblePanelGrid::grid() const
{
    return static_cast<PanelGrid *>(widget());
}

void *AccessiblePanelGrid::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

int AccessiblePanelGrid::rowCount() const
{
    return grid()->rowCount();
}

int AccessiblePanelGrid::columnCount() const
{
    return grid()->columnCount();
}

QAccessibleInterface *AccessiblePanelGrid::cellAt(int row, int column) const
{
    Panel *panel = grid()->panelAt(row, column);
    return panel ? QAccessible::queryAccessibleInterface(panel) : nullptr;
}

int AccessiblePanelGrid::childCount() const
{
    return rowCount() * columnCount();
}

QAccessibleInterface *AccessiblePanelGrid::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    return cellAt(index / columnCount(), index % columnCount());
}

int AccessiblePanelGrid::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    const QPoint cell = grid()->cellOf(qobject_cast<const Panel *>(child->object()));
    return cell.x() < 0 ? -1 : cell.y() * columnCount() + cell.x();
}

QAccessibleInterface *AccessiblePanelGrid::childAt(int x, int y) const
{
    const QPoint local = grid()->mapFromGlobal(QPoint(x, y));
    if (!grid()->rect().contains(local))
        return nullptr;
    const QRect first = grid()->cellRect(0, 0);
    return cellAt(local.y() / first.height(), local.x() / first.width());
}

void installAccessiblePanel()
{
    static const bool installed = [] {
        QAccessible::installFactory(panelFactory);
        return true;
    }();
    (void)installed;
}
