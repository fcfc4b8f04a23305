// What assistive technology sees of a panel: a push button named by its caption,
// or, on a panel grid, a table cell that keeps the button's press.
#pragma once

#include <QAccessibleWidget>

class Panel;
class PanelGrid;

class AccessiblePanel : public QAccessibleWidget
{
public:
    explicit AccessiblePanel(Panel *panel, QAccessible::Role role = QAccessible::Button);

    // A hidden panel is an empty place on the board: no name, no action.
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    // The press runs the panel's own Click() from the event loop, as a
    // button's animated click does, so that a screen reader's call returns
    // before any dialog the click opens.
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

protected:
    Panel *panel() const;
};

// A panel on a PanelGrid, as a cell of the grid's table. The cell keeps its
// place while its panel hides: it is then an empty cell, still on screen.
// Precondition: the panel was created with the grid as its parent.
class AccessibleGridCell : public AccessiblePanel, public QAccessibleTableCellInterface
{
public:
    AccessibleGridCell(Panel *panel, PanelGrid *grid);

    void *interface_cast(QAccessible::InterfaceType t) override;
    QAccessible::State state() const override;
    QRect rect() const override;

    bool isSelected() const override { return false; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override;
    int rowIndex() const override;
    QAccessibleInterface *table() const override;

private:
    PanelGrid *grid() const;
};

// A PanelGrid as a table: its cells in reading order are its children. Nothing
// in it can be selected.
class AccessiblePanelGrid : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit AccessiblePanelGrid(PanelGrid *grid);

    void *interface_cast(QAccessible::InterfaceType t) override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface *> selectedCells() const override { return {}; }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // The cells never change in number or place.
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

private:
    PanelGrid *grid() const;
};

// Makes every Panel and PanelGrid answer to Qt's accessibility through the
// classes above. Idempotent.
void installAccessiblePanel();
