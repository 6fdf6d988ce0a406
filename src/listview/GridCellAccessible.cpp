/*
 * Answers assistive technology's questions about one table cell or column header by asking the
 * list control afresh, since the object keeps only a guarded pointer and a position. text(),
 * rect(), state() and isSelected() test isValid() before they touch the control, then part on
 * IsHeader(). The cell is a leaf: it has no children, and parent() leads back to the table's
 * interface, from which columnHeaderCells() fetches the header.
 */
#include "GridCellAccessible.h"

#include "GridListAccessible.h"
#include "GridListCtrl.h"

#include <QHeaderView>
#include <QWidget>
#include <QWindow>

CGridCellAccessible::CGridCellAccessible(CGridListCtrl* list, int row, int column) :
    m_list(list), m_row(row), m_column(column)
{}

void* CGridCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast must name the exact base: the second base lies at another address than this, and a
    // void pointer cannot be adjusted later.
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface*>(this);
    return nullptr;
}

bool CGridCellAccessible::isValid() const
{
    // Row -1 passes, so header cells stay valid in a list without rows. The QPointer is tested
    // first because it turns null when the control is destroyed.
    return m_list && m_column >= 0 && m_column < m_list->GetColumnCount() && m_row >= -1 &&
        m_row < m_list->GetItemCount();
}

QObject* CGridCellAccessible::object() const { return nullptr; }

QWindow* CGridCellAccessible::window() const { return m_list ? m_list->window()->windowHandle() : nullptr; }

QAccessibleInterface* CGridCellAccessible::childAt(int, int) const { return nullptr; }

QAccessibleInterface* CGridCellAccessible::parent() const
{
    return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
}

QAccessibleInterface* CGridCellAccessible::child(int) const { return nullptr; }

int CGridCellAccessible::childCount() const { return 0; }

int CGridCellAccessible::indexOfChild(const QAccessibleInterface*) const { return -1; }

QString CGridCellAccessible::text(QAccessible::Text type) const
{
    if (!isValid() || type != QAccessible::Name)
        return QString();
    // Headings and texts go by the column's own index, which differs from the display position
    // once the user has moved a column.
    const int column = m_list->GetColumnIndex(m_column);
    return IsHeader() ? m_list->GetColumnHeading(column) : m_list->GetCellText(m_row, column);
}

void CGridCellAccessible::setText(QAccessible::Text, const QString&) {}

// On screen: the part of the cell that the view shows, in global coordinates.
QRect CGridCellAccessible::rect() const
{
    if (!isValid())
        return QRect();
    if (IsHeader()) {
        QHeaderView* header = m_list->GetHeader();
        const int column = m_list->GetColumnIndex(m_column);
        const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column), header->height());
        return QRect(header->mapToGlobal(section.topLeft()), section.size());
    }
    QWidget* view = m_list->viewport();
    // A cell scrolled out of view leaves an empty intersection, and state() then reports it as
    // offscreen.
    const QRect cell = m_list->GetCellRect(m_row, m_column).intersected(view->rect());
    return cell.isEmpty() ? QRect() : QRect(view->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::Role CGridCellAccessible::role() const
{
    return IsHeader() ? QAccessible::ColumnHeader : QAccessible::Cell;
}

bool CGridCellAccessible::IsCursorCell() const
{
    // Reads m_list without a test, so callers must have passed isValid() first, as state() does.
    return m_row == m_list->GetCursorRow() && m_column == m_list->GetCursorColumn();
}

QAccessible::State CGridCellAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const QRect shown = rect();
    state.invisible = !m_list->isVisible();
    state.offscreen = shown.isEmpty();
    if (IsHeader())
        return state;
    state.selectable = true;
    state.selected = isSelected();
    state.focusable = true;
    // Focused needs the keyboard focus in the control; active marks the cursor's cell even without
    // it.
    state.focused = m_list->hasFocus() && IsCursorCell();
    state.active = IsCursorCell();
    return state;
}

bool CGridCellAccessible::isSelected() const { return isValid() && !IsHeader() && m_list->IsSelected(m_row) != 0; }

QList<QAccessibleInterface*> CGridCellAccessible::columnHeaderCells() const
{
    QAccessibleInterface* list = parent();
    if (IsHeader() || list == nullptr)
        return {};
    auto* table = dynamic_cast<CGridListAccessible*>(list);
    if (table == nullptr)
        return {};
    // Asking the table instead of making a header cell here yields the one interface already
    // registered for that place.
    if (QAccessibleInterface* header = table->child(table->ChildIndex(-1, m_column)))
        return {header};
    return {};
}

QList<QAccessibleInterface*> CGridCellAccessible::rowHeaderCells() const { return {}; }

int CGridCellAccessible::columnIndex() const { return m_column; }

int CGridCellAccessible::rowIndex() const
{
    return IsHeader() ? 0 : m_row;   // a header cell heads its column, whatever the row
}

int CGridCellAccessible::columnExtent() const { return 1; }

int CGridCellAccessible::rowExtent() const { return 1; }

QAccessibleInterface* CGridCellAccessible::table() const { return parent(); }
