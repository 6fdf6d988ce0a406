// The grid's geometry, drawing, scrolling and layout: the half of CGridListCtrl that turns
// rows and columns into pixels.
#include "GridListCtrl.h"

#include <QHeaderView>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

const QColor kGridColour(8, 32, 100);
const QColor kTextColour(255, 255, 255);
const QColor kCursorCellColour(255, 0, 0);
const QColor kSelectedCursorRow(128, 128, 200);
const QColor kSelectedRow(16, 64, 200);
const QColor kCursorRow(128, 128, 128);
const QColor kPlainRow(0, 0, 0);

// A row is as high as a line of the list's font and a little room for the grid line.
constexpr int kRowPadding = 2;

QColor RowFill(bool selected, bool cursor)
{
    if (selected)
        return cursor ? kSelectedCursorRow : kSelectedRow;
    return cursor ? kCursorRow : kPlainRow;
}

// A horizontal or vertical line that leaves out its end point, as the grid's geometry
// assumes; QPainter's aliased lines include both ends.
void DrawLineExclusive(QPainter& dc, int x1, int y1, int x2, int y2)
{
    if (x1 == x2 && y1 == y2)
        return;
    if (x1 == x2)
        y2 += y2 > y1 ? -1 : 1;
    else
        x2 += x2 > x1 ? -1 : 1;
    dc.drawLine(x1, y1, x2, y2);
}

}   // namespace

// ---- Geometry ----

int CGridListCtrl::GetRowHeight() const { return viewport()->fontMetrics().height() + kRowPadding; }

int CGridListCtrl::GetCountPerPage() const { return viewport()->height() / GetRowHeight(); }

int CGridListCtrl::GetTopRow() const { return verticalScrollBar()->value(); }

int CGridListCtrl::GetColumnIndex(int position) const { return m_header->logicalIndex(position); }

int CGridListCtrl::ColumnWidthAt(int position) const
{
    const int column = GetColumnIndex(position);
    return column < 0 ? 0 : m_header->sectionSize(column);
}

int CGridListCtrl::TotalColumnWidth() const { return m_header->length(); }

QRect CGridListCtrl::RowBounds(int row) const
{
    const int height = GetRowHeight();
    return QRect(-horizontalScrollBar()->value(), (row - GetTopRow()) * height, TotalColumnWidth(), height);
}

QRect CGridListCtrl::GetCellRect(int row, int position) const
{
    const QRect bounds = RowBounds(row);
    int left = bounds.left();
    for (int q = 0; q < position; ++q)
        left += ColumnWidthAt(q);
    return QRect(left, bounds.top(), ColumnWidthAt(position), bounds.height());
}

int CGridListCtrl::HitTestRow(const QPoint& point) const
{
    if (point.y() < 0)
        return -1;
    const int row = GetTopRow() + point.y() / GetRowHeight();
    if (row >= m_rowCount)
        return -1;
    const int x = point.x() + horizontalScrollBar()->value();
    if (x < 0 || x >= TotalColumnWidth())
        return -1;
    return row;
}

int CGridListCtrl::HitTestColumn(const QPoint& point) const
{
    if (HitTestRow(point) < 0)
        return -1;
    const int x = point.x() + horizontalScrollBar()->value();
    int right = 0;
    for (int q = 0; q < m_columnCount; ++q) {
        right += ColumnWidthAt(q);
        if (x >= 0 && x < right)
            return q;
    }
    return -1;
}

// ---- Drawing ----

void CGridListCtrl::paintEvent(QPaintEvent* event)
{
    // The background is already filled with the list's colour (black).
    QPainter dc(viewport());
    const int height = GetRowHeight();
    const QRect area = event->rect();
    const int top = GetTopRow();
    const int first = top + std::max(0, area.top()) / height;
    const int last = std::min(int(m_rowCount) - 1, top + area.bottom() / height);
    for (int row = first; row <= last; ++row) {
        const QRect bounds = RowBounds(row);
        if (event->region().intersects(bounds))
            DrawItem(dc, row, bounds);
    }
    if (m_rowCount == 0 && m_columnCount > 0 && hasFocus())
        DrawEmptyFocusCue(dc);
}

// Without a row there is no cursor cell to paint red: the cell the cursor will take is
// outlined in red instead, so that a keyboard user still sees where the focus went.
void CGridListCtrl::DrawEmptyFocusCue(QPainter& dc)
{
    const QRect cell = GetCellRect(0, m_cursorColumn);
    dc.save();
    dc.setPen(QPen(kCursorCellColour, 1));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(cell.x(), cell.y(), cell.width() - 2, cell.height() - 2);
    dc.restore();
}

void CGridListCtrl::DrawItem(QPainter& dc, int row, const QRect& rowRect)
{
    dc.save();
    dc.setPen(QPen(kGridColour, 1));
    m_textColour = kTextColour;
    DrawRowBackground(dc, rowRect, row);
    int x = rowRect.left();
    for (int q = 0; q < m_columnCount; ++q) {
        const int column = GetColumnIndex(q);
        const int width = column < 0 ? 0 : m_header->sectionSize(column);
        const QRect cell(x, rowRect.top(), width, rowRect.height());
        DrawCellFrame(dc, cell, row, column);
        DrawCell(dc, cell, row, column);
        x += width;
    }
    dc.restore();
}

void CGridListCtrl::DrawRowBackground(QPainter& dc, const QRect& rect, int row)
{
    dc.fillRect(rect, RowFill(IsSelected(row) != 0, row == m_cursorRow));
    const int left = rect.x();
    const int top = rect.y();
    const int right = rect.x() + rect.width();
    const int bottom = rect.y() + rect.height();
    DrawLineExclusive(dc, left, top, left, bottom);
    DrawLineExclusive(dc, left, bottom - 1, right, bottom - 1);
}

void CGridListCtrl::DrawCellFrame(QPainter& dc, const QRect& cell, int row, int column)
{
    // The red fill leaves the cell's last pixel column and row to the grid lines.
    if (hasFocus() && row == m_cursorRow && column == GetColumnIndex(m_cursorColumn))
        dc.fillRect(QRect(cell.x(), cell.y(), cell.width() - 1, cell.height() - 1), kCursorCellColour);
    const int right = cell.x() + cell.width();
    DrawLineExclusive(dc, right - 1, cell.y(), right - 1, cell.y() + cell.height());
}

void CGridListCtrl::DrawCell(QPainter& dc, const QRect& cell, int /*row*/, int /*column*/)
{
    DrawCellText(dc, cell, QStringLiteral("Override DrawItemColumn !"), Qt::AlignCenter, Qt::ElideNone);
}

void CGridListCtrl::DrawCellText(QPainter& dc, const QRect& rect, const QString& text, Qt::Alignment align,
                                 Qt::TextElideMode mode)
{
    // Placed by hand rather than through QPainter's text layout, which would drop a
    // trailing blank from right-aligned text.
    const QFontMetrics metrics = dc.fontMetrics();
    const QString shown = metrics.elidedText(text, mode, rect.width());
    const int width = metrics.horizontalAdvance(shown);
    int x = rect.x();
    if (align & Qt::AlignRight)
        x = rect.x() + rect.width() - width;
    else if (align & Qt::AlignHCenter)
        x = rect.x() + (rect.width() - width) / 2;
    int y = rect.y();
    if (align & Qt::AlignVCenter)
        y += (rect.height() - metrics.height()) / 2;
    dc.save();
    dc.setClipRect(rect, Qt::IntersectClip);
    dc.setPen(m_textColour);
    dc.drawText(QPoint(x, y + metrics.ascent()), shown);
    dc.restore();
}

void CGridListCtrl::RedrawRow(int row)
{
    const int top = GetTopRow();
    if (row < top || row > top + GetCountPerPage())
        return;   // not on screen
    const int height = GetRowHeight();
    viewport()->update(QRect(0, (row - top) * height, viewport()->width(), height));
}

// ---- Scrolling and layout ----

void CGridListCtrl::UpdateScrollBars()
{
    const int perPage = std::max(1, GetCountPerPage());
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, m_rowCount - perPage));
    vertical->setPageStep(perPage);
    vertical->setSingleStep(1);

    const int view = viewport()->width();
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, TotalColumnWidth() - view));
    horizontal->setPageStep(view);
    horizontal->setSingleStep(GetRowHeight());
}

void CGridListCtrl::LayoutHeader()
{
    const int height = m_header->sizeHint().height();
    setViewportMargins(0, height, 0, 0);
    const QRect view = viewport()->geometry();
    m_header->setGeometry(view.x(), view.y() - height, view.width(), height);
}

// ---- The last column filling the view ----

void CGridListCtrl::SetLastColumnFills(int flag)
{
    m_fillLastColumn = flag != 0;
    if (m_fillLastColumn)
        FillLastColumn();
    else
        ForgetFill();
    UpdateScrollBars();
}

int CGridListCtrl::GetNaturalColumnWidth(int column) const
{
    if (column < 0 || column >= m_columnCount)
        return 0;
    const int width = m_header->sectionSize(column);
    return column == m_fillColumn ? width - m_fillExtra : width;
}

// Gives the column that the filling widened its own width back.
void CGridListCtrl::ForgetFill()
{
    const int column = m_fillColumn;
    const int extra = m_fillExtra;
    m_fillColumn = -1;
    m_fillExtra = 0;
    if (column >= 0 && column < m_header->count() && extra != 0) {
        m_filling = true;
        m_header->resizeSection(column, m_header->sectionSize(column) - extra);
        m_filling = false;
    }
}

void CGridListCtrl::FillLastColumn()
{
    if (!m_fillLastColumn || m_columnCount < 1)
        return;
    const int last = GetColumnIndex(m_columnCount - 1);
    if (last != m_fillColumn)
        ForgetFill();   // the columns were rearranged: another column is last now
    const int natural = m_header->sectionSize(last) - m_fillExtra;
    const int others = TotalColumnWidth() - m_header->sectionSize(last);
    const int width = std::max(natural, viewport()->width() - others);
    m_fillColumn = last;
    m_fillExtra = width - natural;
    if (width != m_header->sectionSize(last)) {
        m_filling = true;
        m_header->resizeSection(last, width);
        m_filling = false;
    }
}

// A width the user gives the filled column is its own from then on; any other column's
// new width changes how much room is left to fill.
void CGridListCtrl::OnSectionResized(int column)
{
    if (!m_filling) {
        if (column == m_fillColumn)
            m_fillExtra = 0;
        FillLastColumn();
    }
    UpdateScrollBars();
    viewport()->update();
}

bool CGridListCtrl::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        LayoutHeader();
        FillLastColumn();
        UpdateScrollBars();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CGridListCtrl::scrollContentsBy(int dx, int dy)
{
    // The vertical bar counts rows, the horizontal one pixels.
    m_header->setOffset(horizontalScrollBar()->value());
    viewport()->scroll(dx, dy * GetRowHeight());
}
