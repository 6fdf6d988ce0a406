#pragma once

#include <QAccessibleTableInterface>
#include <QAccessibleWidget>
#include <QPointer>

#include <map>

class CGridListCtrl;

// What assistive technology sees of a CGridListCtrl: a table whose columns are the
// header's sections in display order (as the user has arranged them) and whose rows are
// the control's rows. Its children are one column header cell per column, then the cells
// row by row (child columnCount + row * columnCount + column). A cell's name is its whole
// text, however the column cuts it on screen; the current cell is the focused child while
// the control has the keyboard focus, and a row's selected flag is the selected state of
// its cells and the table's row selection. Selecting and unselecting a row through the
// table interface sets the control's flag, as Space does.
//
// Cells are made when first asked for and stay until the rows or columns change; the
// control reports every change through the Notify functions, which cost nothing while no
// assistive technology listens.
//
// Threads: the interface thread only, as the control.
class CGridListAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit CGridListAccessible(CGridListCtrl* list);
    ~CGridListAccessible() override;

    // Makes the interface of every CGridListCtrl this class. Idempotent.
    static void InstallFactory();

    // The control's reports: the cursor moved or the control gained the focus; a row's
    // selected flag was set (row -1: any number of rows' flags); rows were inserted or
    // removed (first to last, counted before removal and after insertion), or everything
    // moved (rows sorted, columns rearranged).
    static void NotifyCursor(CGridListCtrl* list);
    static void NotifySelected(CGridListCtrl* list, int row);
    static void NotifyRowsInserted(CGridListCtrl* list, int first, int last);
    static void NotifyRowsRemoved(CGridListCtrl* list, int first, int last);
    static void NotifyReset(CGridListCtrl* list);
    // Seam for tests: every report is handed to hook (null: none) before it goes out, also
    // where no platform bridge is active (the offscreen platform has none).
    static void SetReportHook(void (*hook)(QAccessibleEvent* event));

    CGridListCtrl* GetList() const;

    // QAccessibleInterface
    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // QAccessibleTableInterface; columns are display positions.
    QAccessibleInterface* caption() const override;
    QAccessibleInterface* summary() const override;
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // The child index of a cell (row -1: the column's header cell).
    int ChildIndex(int row, int column) const;

private:
    void ForgetCells();

    mutable std::map<int, QAccessible::Id> m_cells;   // by child index
};
