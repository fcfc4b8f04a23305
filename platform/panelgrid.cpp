// A plain surface of equal cells, each holding one panel at a fixed place.
#include "platform/panelgrid.h"

#include "platform/accessiblepanel.h"
#include "platform/panel.h"

#include <cassert>

// Matches cells and child panels by comparing geometry afresh on each call, with no record kept,
// so a panel that is moved needs no update here.
PanelGrid::PanelGrid(int rows, int columns, QSize cell, QWidget *parent)
    : QWidget(parent), m_rows(rows), m_columns(columns), m_cell(cell)
{
    assert(rows > 0 && columns > 0 && !cell.isEmpty());
    installAccessiblePanel();
}

QRect PanelGrid::cellRect(int row, int column) const
{
    // With cells 20 wide and 30 high, row 1, column 2 starts at (40, 30).
    return {QPoint(column * m_cell.width(), row * m_cell.height()), m_cell};
}

Panel *PanelGrid::panelAt(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return nullptr;
    const QRect cell = cellRect(row, column);
    // If two panels cover the cell, the first in child order wins.
    for (Panel *panel : findChildren<Panel *>(Qt::FindDirectChildrenOnly)) {
        if (panel->geometry() == cell)
            return panel;
    }
    return nullptr;
}

// The column is returned as x, the row as y.
QPoint PanelGrid::cellOf(const Panel *panel) const
{
    if (panel && panel->parentWidget() == this) {
        const QRect box = panel->geometry();
        const int column = box.x() / m_cell.width();
        const int row = box.y() / m_cell.height();
        // At x -20 with width 20, column is -1 and cellRect would match, hence the sign checks.
        if (box.x() >= 0 && box.y() >= 0 && row < m_rows && column < m_columns &&
            box == cellRect(row, column))
            return {column, row};
    }
    return {-1, -1};
}
