/*
 * Presents the list control to assistive technology as a table and turns the control's changes
 * into accessibility events. Once the factory is installed, Qt makes this interface for a control
 * on demand; the Notify functions test Listening() and send through Tell(). child() makes a cell
 * at the first request and keeps its registered id in m_cells under the number ChildIndex() gives.
 * That number depends on the column count and the row's place, so a model change event, which Qt
 * passes on to modelChange(), empties the cache.
 */
#include "GridListAccessible.h"

#include "GridCellAccessible.h"
#include "GridListCtrl.h"

#include <QHeaderView>
#include <QScrollBar>

#include <vector>

namespace {

// Null for any other object lets Qt go on to its other factories.
QAccessibleInterface* GridListFactory(const QString& /*className*/, QObject* object)
{
    if (auto* list = qobject_cast<CGridListCtrl*>(object))
        return new CGridListAccessible(list);
    return nullptr;
}

void (*g_reportHook)(QAccessibleEvent*) = nullptr;

// Without assistive technology listening, the control's reports cost one test and make no
// interface.
bool Listening(CGridListCtrl* list) { return list != nullptr && (g_reportHook != nullptr || QAccessible::isActive()); }

void Tell(QAccessibleEvent& event)
{
    // The hook comes first: for a model change, the call after it ends in modelChange(), which
    // deletes the cells.
    if (g_reportHook != nullptr)
        g_reportHook(&event);
    QAccessible::updateAccessibility(&event);
}

// The query makes the interface if there is none yet, so callers test Listening() first. The
// result is null if the interface is of another class.
CGridListAccessible* TableOf(CGridListCtrl* list)
{
    return dynamic_cast<CGridListAccessible*>(QAccessible::queryAccessibleInterface(list));
}

}   // namespace

CGridListAccessible::CGridListAccessible(CGridListCtrl* list) : QAccessibleWidget(list, QAccessible::Table) {}

// The cells are registered with Qt and only their ids are kept here, so they would outlive the
// table if not deleted now.
CGridListAccessible::~CGridListAccessible() { ForgetCells(); }

void CGridListAccessible::InstallFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(GridListFactory);
        return true;
    }();
    (void)installed;
}

void CGridListAccessible::SetReportHook(void (*hook)(QAccessibleEvent* event)) { g_reportHook = hook; }

CGridListCtrl* CGridListAccessible::GetList() const { return static_cast<CGridListCtrl*>(widget()); }

// Deletes the interfaces themselves: a pointer that child() returned earlier must not be used
// after this.
void CGridListAccessible::ForgetCells()
{
    for (const auto& cell : m_cells)
        QAccessible::deleteAccessibleInterface(cell.second);
    m_cells.clear();
}

// ---- Reports from the control ----

void CGridListAccessible::NotifyCursor(CGridListCtrl* list)
{
    // The cursor row is 0 even in an empty list, so the counts must show that there is a cell to
    // report.
    if (!Listening(list) || !list->hasFocus() || list->GetItemCount() < 1 || list->GetColumnCount() < 1)
        return;
    CGridListAccessible* table = TableOf(list);
    if (table == nullptr)
        return;
    QAccessibleEvent event(list, QAccessible::Focus);
    event.setChild(table->ChildIndex(list->GetCursorRow(), list->GetCursorColumn()));
    Tell(event);
}

// Only the cells that assistive technology has asked for can be known to it, so only
// their change is told; the table then tells that its selection changed.
void CGridListAccessible::NotifySelected(CGridListCtrl* list, int row)
{
    if (!Listening(list))
        return;
    CGridListAccessible* table = TableOf(list);
    if (table == nullptr)
        return;
    const int columns = table->columnCount();
    // With 4 columns, row 2 gives first = 4 + 2 * 4 + 0 = 12 and end = 16. Row -1 starts at 4,
    // past the header cells, and runs to the last child.
    const int first = row < 0 ? columns : table->ChildIndex(row, 0);
    const int end = row < 0 ? table->childCount() : first + columns;
    QAccessible::State changed;
    changed.selected = true;
    std::vector<int> known;   // events may make cells: collect first, then tell
    for (auto cell = table->m_cells.lower_bound(first); cell != table->m_cells.end() && cell->first < end; ++cell)
        known.push_back(cell->first);
    for (int index : known) {
        QAccessibleStateChangeEvent event(list, changed);
        event.setChild(index);
        Tell(event);
    }
    QAccessibleEvent within(list, QAccessible::SelectionWithin);
    Tell(within);
}

// InsertRow() calls this with its count already raised and before it reports the cursor, so the
// focus event finds an emptied cache and numbers that fit the new rows.
void CGridListAccessible::NotifyRowsInserted(CGridListCtrl* list, int first, int last)
{
    if (!Listening(list))
        return;
    QAccessibleTableModelChangeEvent event(list, QAccessibleTableModelChangeEvent::RowsInserted);
    event.setFirstRow(first);
    event.setLastRow(last);
    event.setFirstColumn(0);
    event.setLastColumn(list->GetColumnCount() - 1);
    Tell(event);
}

void CGridListAccessible::NotifyRowsRemoved(CGridListCtrl* list, int first, int last)
{
    if (!Listening(list))
        return;
    QAccessibleTableModelChangeEvent event(list, QAccessibleTableModelChangeEvent::RowsRemoved);
    event.setFirstRow(first);
    event.setLastRow(last);
    event.setFirstColumn(0);
    event.setLastColumn(list->GetColumnCount() - 1);
    Tell(event);
}

void CGridListAccessible::NotifyReset(CGridListCtrl* list)
{
    if (!Listening(list))
        return;
    // No range is set, since after a sort or a moved column any place may hold something else.
    QAccessibleTableModelChangeEvent event(list, QAccessibleTableModelChangeEvent::ModelReset);
    Tell(event);
}

// Cells name rows and columns by place, and places change meaning with every change of
// the rows: the cells made so far go, and the next questions make new ones.
void CGridListAccessible::modelChange(QAccessibleTableModelChangeEvent* /*event*/) { ForgetCells(); }

// ---- The tree ----

void* CGridListAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State CGridListAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.multiSelectable = true;
    return state;
}

int CGridListAccessible::ChildIndex(int row, int column) const
{
    const int columns = columnCount();
    // With 3 columns, the header of column 2 is 3 - 3 + 2 = 2, and the cell in row 1, column 2 is
    // 3 + 3 + 2 = 8. child() reverses this: 8 / 3 - 1 = 1 and 8 % 3 = 2.
    return columns + row * columns + column;
}

int CGridListAccessible::childCount() const { return columnCount() * (rowCount() + 1); }

QAccessibleInterface* CGridListAccessible::child(int index) const
{
    const int columns = columnCount();
    // Tested before the cache is read, so an index beyond a shrunken table gives null; it also
    // keeps zero columns from the division below.
    if (index < 0 || index >= childCount() || columns < 1)
        return nullptr;
    if (const auto found = m_cells.find(index); found != m_cells.end())
        return QAccessible::accessibleInterface(found->second);
    const int row = index / columns - 1;   // the header cells come first, as row -1
    auto* cell = new CGridCellAccessible(GetList(), row, index % columns);
    // Registering hands the cell to Qt, which keeps it until its id is deleted in ForgetCells().
    m_cells[index] = QAccessible::registerAccessibleInterface(cell);
    return cell;
}

int CGridListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (child == nullptr || child->parent() == nullptr || child->role() == QAccessible::Table)
        return -1;
    const QAccessibleTableCellInterface* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    if (cell == nullptr || cell->table() != this)
        return -1;
    // A header cell answers row 0 just as the first row's cells do, so only the role tells them
    // apart.
    return ChildIndex(child->role() == QAccessible::ColumnHeader ? -1 : cell->rowIndex(), cell->columnIndex());
}

QAccessibleInterface* CGridListAccessible::childAt(int x, int y) const
{
    CGridListCtrl* list = GetList();
    const QPoint global(x, y);
    QHeaderView* header = list->GetHeader();
    const QPoint inHeader = header->mapFromGlobal(global);
    if (header->isVisible() && header->rect().contains(inHeader)) {
        // visualIndexAt() gives the display position that ChildIndex() expects, or -1 beside the
        // last section.
        const int column = header->visualIndexAt(inHeader.x());
        return column < 0 ? nullptr : child(ChildIndex(-1, column));
    }
    const QPoint inView = list->viewport()->mapFromGlobal(global);
    if (!list->viewport()->rect().contains(inView))
        return nullptr;
    const int row = list->HitTestRow(inView);
    const int column = list->HitTestColumn(inView);
    return row < 0 || column < 0 ? nullptr : cellAt(row, column);
}

QAccessibleInterface* CGridListAccessible::focusChild() const
{
    CGridListCtrl* list = GetList();
    if (!list->hasFocus() || list->GetItemCount() < 1)
        return nullptr;
    // A list without columns needs no test of its own: cellAt() returns null for it.
    return cellAt(list->GetCursorRow(), list->GetCursorColumn());
}

// ---- The table ----

QAccessibleInterface* CGridListAccessible::caption() const { return nullptr; }

QAccessibleInterface* CGridListAccessible::summary() const { return nullptr; }

QAccessibleInterface* CGridListAccessible::cellAt(int row, int column) const
{
    // Both bounds matter, because a column too far would land in the next row: with 3 columns, row
    // 0, column 3 gives index 6, which is row 1, column 0.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    return child(ChildIndex(row, column));
}

// Rows are selected whole, so the product is exact.
int CGridListAccessible::selectedCellCount() const { return selectedRowCount() * columnCount(); }

QList<QAccessibleInterface*> CGridListAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    // Makes an interface for each selected cell not yet asked for, so a large selection fills
    // m_cells.
    for (int row : selectedRows())
        for (int column = 0; column < columnCount(); ++column)
            cells.append(cellAt(row, column));
    return cells;
}

QString CGridListAccessible::columnDescription(int column) const
{
    CGridListCtrl* list = GetList();
    return list->GetColumnHeading(list->GetColumnIndex(column));
}

QString CGridListAccessible::rowDescription(int /*row*/) const { return QString(); }

int CGridListAccessible::selectedColumnCount() const { return 0; }

int CGridListAccessible::selectedRowCount() const { return int(selectedRows().size()); }

int CGridListAccessible::columnCount() const { return GetList()->GetColumnCount(); }

int CGridListAccessible::rowCount() const { return GetList()->GetItemCount(); }

QList<int> CGridListAccessible::selectedColumns() const { return {}; }

QList<int> CGridListAccessible::selectedRows() const
{
    QList<int> rows;
    // Asks the control about each row, so the cost grows with the row count, also for
    // selectedRowCount() and selectedCellCount().
    for (int row = 0; row < rowCount(); ++row)
        if (isRowSelected(row))
            rows.append(row);
    return rows;
}

bool CGridListAccessible::isColumnSelected(int /*column*/) const { return false; }

bool CGridListAccessible::isRowSelected(int row) const
{
    return row >= 0 && row < rowCount() && GetList()->IsSelected(row) != 0;
}

bool CGridListAccessible::selectRow(int row)
{
    // No event is sent here, as the control's SetSelected() redraws the row and calls
    // NotifySelected() itself.
    return row >= 0 && row < rowCount() && GetList()->SetSelected(row, 1) != 0;
}

bool CGridListAccessible::unselectRow(int row)
{
    // False means a row out of range or a refusal by the control, not that the row was unselected
    // before.
    return row >= 0 && row < rowCount() && GetList()->SetSelected(row, 0) != 0;
}

// The selection is by rows only.
bool CGridListAccessible::selectColumn(int /*column*/) { return false; }

bool CGridListAccessible::unselectColumn(int /*column*/) { return false; }
