// A plain surface of equal cells, each holding one panel at a fixed place.
#pragma once

#include <QSize>
#include <QWidget>

class Panel;

// Lays nothing out: panels are placed by their owner. Assistive technology
// sees the surface as a table and each placed panel as its cell.
class PanelGrid : public QWidget
{
    Q_OBJECT

public:
    // Precondition: rows > 0, columns > 0, cell not empty.
    PanelGrid(int rows, int columns, QSize cell, QWidget *parent = nullptr);

    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    QRect cellRect(int row, int column) const;

    // The child panel that covers exactly the cell, hidden or not; null when
    // none does or the cell is outside the grid.
    Panel *panelAt(int row, int column) const;
    // The cell panel covers exactly, or {-1, -1} when it covers none.
    QPoint cellOf(const Panel *panel) const;

private:
    int m_rows;
    int m_columns;
    QSize m_cell;
};
