#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QString>

#include <string>

class QHeaderView;
class QPainter;
class QStandardItemModel;

// An owner-drawn report list for tabular data, dark with grid lines. Every row is drawn by
// the control: the list underneath only knows how many rows there are. On top of a plain
// scrolling list it adds
//  - a cell cursor (one row, one column) moved by the keyboard and the left button; the cursor
//    row is drawn lighter and, while the control has the keyboard focus, the cursor cell red
//    (in an empty list, the cell the cursor will take is outlined in red);
//  - a selected flag per row, stored by the subclass (IsSelected / SetSelected), toggled by
//    Space and the right button and changed in bulk by Ctrl+A, Ctrl+0 and Ctrl+I;
//  - sorting by a column when its header is clicked, through CompareRows and SwapRows;
//  - its own counts of rows and columns.
//
// Columns have an index (their identity, the index they were inserted at) and a display
// position (their place from the left as the user has dragged the header sections). The
// cursor column, HitTestColumn, SetCursorColumn and GetCellRect use display positions;
// DrawCellFrame, DrawCell, CompareRows, SortRows and SortByColumn receive column indexes.
//
// "Client" coordinates are those of viewport(): the area below the header where rows are drawn.
//
// Results written 1/0 are 1 for success and 0 for failure.
//
// Assistive technology sees the control as a table of its rows and cells, with the cursor
// cell as the focused cell and the selected flags as the row selection (CGridListAccessible).
//
// Threads: the control belongs to the interface thread; every operation runs there.
class CGridListCtrl : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // No window yet: the owner calls Create once.
    CGridListCtrl();
    ~CGridListCtrl() override;

    // Places the control in parent (nullptr: a top-level window) over rect, shows it and runs
    // InitControl. 1 when the control was created or already had been; 0 when InitControl
    // failed, in which case the control stays hidden, without parent and uncreated.
    virtual int Create(QWidget* parent, const QRect& rect);

    // Display position of the column under a client point; -1 when the point is on no row or
    // past the last column.
    virtual int HitTestColumn(const QPoint& point) const;
    // Row under a client point (within the columns' total width); -1 when there is none.
    virtual int HitTestRow(const QPoint& point) const;
    // Nonzero: the control gets a sunken frame when Create runs.
    virtual void SetClientEdge(int flag);

    // Exchange sort of all rows on a column index: for i from the last row down to 0 and j from
    // i down to 0, rows i and j are swapped when CompareRows(i, j) is 1 (ascending) or is not 1
    // (descending). Runs under the wait cursor and repaints once at the end.
    virtual void SortRows(int column, int ascending);
    // 1 when row a sorts before row b, 2 when equal, 3 after, 0 for no comparison. Base: 0.
    virtual int CompareRows(int rowA, int rowB, int column);
    // Exchanges all data of two rows (a row with itself stays as it is). Base: nothing.
    virtual void SwapRows(int rowA, int rowB);

    virtual int GetCursorColumn() const;   // a display position
    virtual int GetCursorRow() const;
    // Column index shown at a display position; -1 when there is no column there.
    virtual int GetColumnIndex(int position) const;
    // Client rectangle of a cell: the row's bounds narrowed to the column at a display position.
    virtual QRect GetCellRect(int row, int position) const;

    // Drawing steps for one row; dc holds the grid pen and the white text colour (DrawCellText).
    virtual void DrawRowBackground(QPainter& dc, const QRect& rect, int row);
    virtual void DrawCellFrame(QPainter& dc, const QRect& cell, int row, int column);
    // Base: the placeholder "Override DrawItemColumn !" centred in the cell.
    virtual void DrawCell(QPainter& dc, const QRect& cell, int row, int column);

    // Inserts a left-aligned column at index column (past the end: appended, and then the
    // width cannot be set so the result is 0 although the column counts). Negative: 0.
    virtual int InsertColumnAt(int column, int width, const std::string& heading);
    // 0 for an index out of range; pulls the cursor column back when it falls off the end.
    virtual int DeleteColumnAt(int column);
    virtual int GetColumnCount() const;

    // Inserts a row at row clamped into [0, count]; the cursor stays on its row. 0 when the
    // list refuses the row.
    virtual int InsertRow(int row);
    // 0 for a row out of range or refused; the cursor stays on its row, or on the row that
    // moves into the deleted cursor row's place.
    virtual int DeleteRow(int row);
    // Deletes last rows or appends rows until count (below 0: 0) rows remain. Returns 1.
    virtual int SetRowCount(int count);
    // The number of rows.
    virtual int GetItemCount() const;

    // Called for a header click with the clicked column's index. Base: a placeholder message
    // box "Sort on column no %d !".
    virtual void SortByColumn(int column);

    // Both clamp into the existing rows/columns (0 when there are none), scroll the cursor
    // into view and redraw what changed. Return 1.
    virtual int SetCursorColumn(int position);
    virtual int SetCursorRow(int row);

    // Base: 0 / redraws the row and returns 1 (stores nothing: the subclass keeps the flag
    // and ends its SetSelected by calling this one).
    virtual int IsSelected(int row);
    virtual int SetSelected(int row, int flag);
    // All three: 0 and nothing done when there is no row; else 1.
    virtual int SelectNone();
    virtual int SelectAll();
    virtual int InvertSelection();
    // Toggles the cursor row's flag. Returns 1.
    virtual int ToggleSelection();

    // Runs inside Create: the base sets the list colours (black, white text) and returns 1;
    // a subclass calls it first and then inserts its columns. 0 makes Create fail.
    virtual int InitControl();

    // A cell's whole text for assistive technology, uncut, by column index; empty for a
    // cell that is not there. Base: empty (it draws only a placeholder).
    virtual QString GetCellText(int row, int column) const;
    // The heading of a column index; empty when there is no such column.
    QString GetColumnHeading(int column) const;

    // Nonzero: whenever the view is wider than the columns, the last column (in display
    // order) widens to fill it, and narrows again to the width it had, or was given since,
    // when the view narrows. Off by default.
    void SetLastColumnFills(int flag);
    // A column's width as set by InsertColumnAt or the user, without what the filling added.
    int GetNaturalColumnWidth(int column) const;

    // Rows that fit entirely in the view (what Page Up and Page Down move by).
    int GetCountPerPage() const;
    // The first row shown at the top of the view.
    int GetTopRow() const;
    int GetRowHeight() const;
    QHeaderView* GetHeader() const { return m_header; }

protected:
    // Handles one key press. Keys of the key table are accepted and never reach the scrolling
    // list's own handling; any other key is ignored, so it goes on to the parent (Escape and
    // Enter reach the dialog as they would in a dialog box).
    virtual void OnKeyDown(QKeyEvent* event);

    // True for the digit key 0 of the main keyboard (not the keypad), whatever Shift makes
    // of it: with Shift held many layouts report that key as ')' or another sign, and then
    // its place on the keyboard (xkb keycode 19, the evdev KEY_0) still names it.
    static bool IsMainZeroKey(const QKeyEvent* event);

    // Draws text in the row's text colour, elided with mode when wider than rect, at the top of
    // rect unless align holds Qt::AlignVCenter. No mnemonic processing: '&' shows as it is.
    void DrawCellText(QPainter& dc, const QRect& rect, const QString& text, Qt::Alignment align,
                      Qt::TextElideMode mode);

    // The underlying list's own item insertion and deletion, which may refuse (false). They
    // keep the scroll range and repaint the rows that moved; the counts are the caller's.
    virtual bool InsertListItem(int row);
    virtual bool DeleteListItem(int row);

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void OnColumnClick(int column);
    void OnRButtonDown(const QPoint& point);
    void DrawItem(QPainter& dc, int row, const QRect& rowRect);
    void DrawEmptyFocusCue(QPainter& dc);
    void RedrawRow(int row);
    QRect RowBounds(int row) const;
    int ColumnWidthAt(int position) const;
    int TotalColumnWidth() const;
    void EnsureRowVisible(int row);
    void UpdateScrollBars();
    void LayoutHeader();
    template <class Choose>
    int SetEverySelected(Choose choose);
    void FillLastColumn();
    void ForgetFill();
    void OnSectionResized(int column);

    int m_cursorRow = 0;
    int m_cursorColumn = 0;
    int m_columnCount = 0;
    int m_rowCount = 0;
    int m_clientEdge = 0;

    bool m_selectingAll = false;   // SelectAll and the like tell of their rows once, at the end
    bool m_fillLastColumn = false;
    int m_fillColumn = -1;   // the column index widened by the filling, and by how much
    int m_fillExtra = 0;
    bool m_filling = false;   // the filling itself resizes a section
    bool m_created = false;
    QColor m_textColour;
    QStandardItemModel* m_headerModel;
    QHeaderView* m_header;
};
