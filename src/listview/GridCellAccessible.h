#pragma once

#include <QAccessibleInterface>
#include <QPointer>

class CGridListCtrl;

// One cell of a CGridListCtrl's table (see CGridListAccessible), or with row -1 the
// header cell of a column. Columns are display positions. The cell reads the control at
// every question, so it always tells what is there now; it is invalid once its row or
// column is gone, or the control itself.
class CGridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    CGridCellAccessible(CGridListCtrl* list, int row, int column);

    // QAccessibleInterface
    void* interface_cast(QAccessible::InterfaceType type) override;
    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

    // QAccessibleTableCellInterface
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override;
    int rowIndex() const override;
    int columnExtent() const override;
    int rowExtent() const override;
    QAccessibleInterface* table() const override;

private:
    bool IsHeader() const { return m_row < 0; }
    bool IsCursorCell() const;

    QPointer<CGridListCtrl> m_list;
    int m_row;
    int m_column;
};
