#include "GridListCtrl.h"

#include "GridListAccessible.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>

#include <algorithm>
#include <climits>

namespace {

bool CtrlWithoutAlt(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
}

}   // namespace

CGridListCtrl::CGridListCtrl() :
    m_textColour(Qt::white), m_headerModel(new QStandardItemModel(this)),
    m_header(new QHeaderView(Qt::Horizontal, this))
{
    // Focus comes from Tab and from the left button (OnLButtonDown); a right click leaves it.
    // The viewport passes its focus on to the control, and setting a policy on it would set
    // the control's too, so only the control's own is set.
    setFocusPolicy(Qt::TabFocus);
    // A right click toggles a row: it opens no menu here, nor the parent's.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setFrameStyle(QFrame::NoFrame);

    m_header->setModel(m_headerModel);
    m_header->setSectionsClickable(true);
    m_header->setStretchLastSection(false);
    m_header->setMinimumSectionSize(0);
    m_header->setHighlightSections(false);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    connect(m_header, &QHeaderView::sectionClicked, this, &CGridListCtrl::OnColumnClick);
    connect(m_header, &QHeaderView::sectionResized, this, &CGridListCtrl::OnSectionResized);
    connect(m_header, &QHeaderView::sectionMoved, this, [this] {
        FillLastColumn();
        viewport()->update();
        CGridListAccessible::NotifyReset(this);   // the table's columns are in display order
    });
    connect(m_header, &QHeaderView::geometriesChanged, this, &CGridListCtrl::LayoutHeader);
    CGridListAccessible::InstallFactory();
}

CGridListCtrl::~CGridListCtrl() = default;

// ---- Creation ----

int CGridListCtrl::Create(QWidget* parent, const QRect& rect)
{
    if (m_created)
        return 1;
    setParent(parent);
    if (m_clientEdge)
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setGeometry(rect);
    if (!InitControl()) {
        setParent(nullptr);
        return 0;
    }
    m_header->setSectionsMovable(true);
    m_created = true;
    LayoutHeader();
    UpdateScrollBars();
    show();
    return 1;
}

int CGridListCtrl::InitControl()
{
    // The list's own colours show wherever no row is drawn, e.g. below the last row.
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::Text, Qt::white);
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    return 1;
}

void CGridListCtrl::SetClientEdge(int flag) { m_clientEdge = flag; }

QString CGridListCtrl::GetCellText(int /*row*/, int /*column*/) const { return QString(); }

QString CGridListCtrl::GetColumnHeading(int column) const
{
    if (column < 0 || column >= m_headerModel->columnCount())
        return QString();
    return m_headerModel->headerData(column, Qt::Horizontal).toString();
}

// ---- Rows and columns ----

bool CGridListCtrl::InsertListItem(int /*row*/) { return m_rowCount < INT_MAX; }

bool CGridListCtrl::DeleteListItem(int /*row*/) { return true; }

int CGridListCtrl::InsertRow(int row)
{
    const int count = m_rowCount;
    row = std::clamp(row, 0, count);
    if (!InsertListItem(row))
        return 0;
    m_rowCount = count + 1;
    if (row <= m_cursorRow)
        ++m_cursorRow;   // the cursor stays on the row it was on
    UpdateScrollBars();
    viewport()->update();   // the rows from here down have moved
    CGridListAccessible::NotifyRowsInserted(this, row, row);
    SetCursorRow(m_cursorRow);
    return 1;
}

int CGridListCtrl::DeleteRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return 0;
    if (!DeleteListItem(row))
        return 0;
    --m_rowCount;
    if (m_cursorRow > row)
        --m_cursorRow;
    UpdateScrollBars();
    viewport()->update();
    CGridListAccessible::NotifyRowsRemoved(this, row, row);
    SetCursorRow(m_cursorRow);
    return 1;
}

int CGridListCtrl::SetRowCount(int count)
{
    count = std::max(count, 0);
    for (int extra = m_rowCount - count; extra > 0; --extra)
        DeleteRow(m_rowCount - 1);
    for (int missing = count - m_rowCount; missing > 0; --missing)
        InsertRow(m_rowCount);
    return 1;
}

int CGridListCtrl::GetItemCount() const { return m_rowCount; }

int CGridListCtrl::InsertColumnAt(int column, int width, const std::string& heading)
{
    if (column < 0)
        return 0;
    const int at = std::min(column, m_columnCount);   // past the end: appended
    if (!m_headerModel->insertColumn(at))
        return 0;
    m_headerModel->setHeaderData(at, Qt::Horizontal, QString::fromStdString(heading));
    m_headerModel->setHeaderData(at, Qt::Horizontal, int(Qt::AlignLeft | Qt::AlignVCenter), Qt::TextAlignmentRole);
    ForgetFill();
    ++m_columnCount;
    CGridListAccessible::NotifyReset(this);
    if (column >= m_columnCount)
        return 0;   // the column went to the end, so there is no column of that index to size
    m_header->resizeSection(column, width & 0xFFFF);
    LayoutHeader();
    FillLastColumn();
    UpdateScrollBars();
    return 1;
}

int CGridListCtrl::DeleteColumnAt(int column)
{
    if (column < 0 || column >= m_columnCount)
        return 0;
    ForgetFill();
    if (!m_headerModel->removeColumn(column))
        return 0;
    --m_columnCount;
    if (m_cursorColumn >= m_columnCount)
        m_cursorColumn = m_columnCount - 1;
    FillLastColumn();
    UpdateScrollBars();
    CGridListAccessible::NotifyReset(this);
    return 1;
}

int CGridListCtrl::GetColumnCount() const { return m_columnCount; }

// ---- Cursor ----

int CGridListCtrl::GetCursorColumn() const { return m_cursorColumn; }

int CGridListCtrl::GetCursorRow() const { return m_cursorRow; }

int CGridListCtrl::SetCursorRow(int row)
{
    const int count = m_rowCount;
    if (row >= count)
        row = count - 1;
    if (row < 0)
        row = 0;
    const int old = m_cursorRow;
    m_cursorRow = row;
    EnsureRowVisible(row);
    RedrawRow(row);
    RedrawRow(old);
    CGridListAccessible::NotifyCursor(this);
    return 1;
}

int CGridListCtrl::SetCursorColumn(int position)
{
    if (position >= m_columnCount)
        position = m_columnCount - 1;
    if (position < 0)
        position = 0;
    m_cursorColumn = position;

    const int view = viewport()->width();
    const int scroll = horizontalScrollBar()->value();
    int left = 0;
    for (int q = 0; q < position; ++q)
        left += ColumnWidthAt(q);
    const int right = left + ColumnWidthAt(position);
    int dx = 0;
    int target = scroll;
    if (right > scroll + view) {   // the right edge lies beyond the view
        dx = right - scroll - view;
        target = scroll + dx;
    }
    if (target > left)   // the left edge lies left of the view: start one pixel before it
        dx += left - target - 1;
    horizontalScrollBar()->setValue(scroll + dx);
    RedrawRow(m_cursorRow);
    CGridListAccessible::NotifyCursor(this);
    return 1;
}

void CGridListCtrl::EnsureRowVisible(int row)
{
    // Whole rows only: a row that shows in part is scrolled fully into view.
    QScrollBar* bar = verticalScrollBar();
    const int top = bar->value();
    const int perPage = std::max(1, GetCountPerPage());
    if (row < top)
        bar->setValue(row);
    else if (row >= top + perPage)
        bar->setValue(row - perPage + 1);
}

// ---- Selection ----

int CGridListCtrl::IsSelected(int /*row*/) { return 0; }

int CGridListCtrl::SetSelected(int row, int /*flag*/)
{
    RedrawRow(row);
    if (!m_selectingAll)
        CGridListAccessible::NotifySelected(this, row);
    return 1;
}

// Every row in turn, the count read afresh for each, with the flag that choose gives it.
template <class Choose>
int CGridListCtrl::SetEverySelected(Choose choose)
{
    if (m_rowCount < 1)
        return 0;
    m_selectingAll = true;
    for (int row = 0; row < m_rowCount; ++row)
        SetSelected(row, choose(row));
    m_selectingAll = false;
    CGridListAccessible::NotifySelected(this, -1);
    return 1;
}

int CGridListCtrl::SelectNone()
{
    return SetEverySelected([](int) { return 0; });
}

int CGridListCtrl::SelectAll()
{
    return SetEverySelected([](int) { return 1; });
}

int CGridListCtrl::InvertSelection()
{
    return SetEverySelected([this](int row) { return IsSelected(row) ? 0 : 1; });
}

int CGridListCtrl::ToggleSelection()
{
    if (m_cursorRow >= 0)
        SetSelected(m_cursorRow, IsSelected(m_cursorRow) ? 0 : 1);
    return 1;
}

// ---- Sorting ----

int CGridListCtrl::CompareRows(int /*rowA*/, int /*rowB*/, int /*column*/) { return 0; }

void CGridListCtrl::SwapRows(int /*rowA*/, int /*rowB*/) {}

void CGridListCtrl::SortRows(int column, int ascending)
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const int count = GetItemCount();
    // Row i collects the greatest (ascending) or smallest (descending) of rows 0..i. Equal
    // rows are exchanged in descending order, and a row with itself: subclasses rely on the
    // exact sequence of calls, so it stays as it is.
    for (int i = count - 1; i >= 0; --i) {
        for (int j = i; j >= 0; --j) {
            const int result = CompareRows(i, j, column);
            if (ascending ? result == 1 : result != 1)
                SwapRows(i, j);
        }
    }
    viewport()->update();
    CGridListAccessible::NotifyReset(this);
    QApplication::restoreOverrideCursor();
}

void CGridListCtrl::SortByColumn(int column)
{
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    QString::asprintf("Sort on column no %d !", column), QMessageBox::Ok, this);
    box.exec();
}

void CGridListCtrl::OnColumnClick(int column) { SortByColumn(column); }

// ---- Keyboard, mouse and focus ----

void CGridListCtrl::keyPressEvent(QKeyEvent* event) { OnKeyDown(event); }

void CGridListCtrl::OnKeyDown(QKeyEvent* event)
{
    // Home and End read Ctrl and Alt as they are now; 0, A and I read Ctrl as of the key.
    const bool ctrlNow = CtrlWithoutAlt(QGuiApplication::queryKeyboardModifiers());
    const bool ctrlAtKey = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Space:
        ToggleSelection();
        SetCursorRow(m_cursorRow + 1);
        break;
    case Qt::Key_Down: SetCursorRow(m_cursorRow + 1); break;
    case Qt::Key_Up: SetCursorRow(m_cursorRow - 1); break;
    case Qt::Key_PageDown: SetCursorRow(m_cursorRow + GetCountPerPage()); break;
    case Qt::Key_PageUp: SetCursorRow(m_cursorRow - GetCountPerPage()); break;
    case Qt::Key_Right: SetCursorColumn(m_cursorColumn + 1); break;
    case Qt::Key_Left: SetCursorColumn(m_cursorColumn - 1); break;
    case Qt::Key_Home: ctrlNow ? SetCursorRow(0) : SetCursorColumn(0); break;
    case Qt::Key_End: ctrlNow ? SetCursorRow(m_rowCount - 1) : SetCursorColumn(m_columnCount - 1); break;
    case Qt::Key_A:
        if (ctrlAtKey)
            SelectAll();
        break;
    case Qt::Key_I:
        if (ctrlAtKey)
            InvertSelection();
        break;
    default:
        if (!IsMainZeroKey(event)) {
            event->ignore();
            return;
        }
        if (ctrlAtKey)
            SelectNone();
        break;
    }
    event->accept();
}

bool CGridListCtrl::IsMainZeroKey(const QKeyEvent* event)
{
    constexpr quint32 kZeroKeycode = 19;   // xkb keycode of the key in the digit 0's place
    if (event->modifiers() & Qt::KeypadModifier)
        return false;
    return event->key() == Qt::Key_0 || event->nativeScanCode() == kZeroKeycode;
}

void CGridListCtrl::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        const int row = HitTestRow(point);
        const int position = HitTestColumn(point);
        if (row >= 0 && position >= 0) {
            SetCursorRow(row);
            SetCursorColumn(position);
        }
    } else if (event->button() == Qt::RightButton) {
        OnRButtonDown(point);
    }
    event->accept();
}

void CGridListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double-click arrives here: a right one toggles once more, so a
    // right double-click leaves the flag as it was.
    if (event->button() == Qt::RightButton)
        OnRButtonDown(event->position().toPoint());
    event->accept();
}

void CGridListCtrl::OnRButtonDown(const QPoint& point)
{
    const int row = HitTestRow(point);
    if (row >= 0)
        SetSelected(row, IsSelected(row) ? 0 : 1);
}

void CGridListCtrl::focusInEvent(QFocusEvent* /*event*/)
{
    RedrawRow(m_cursorRow);   // the red cursor cell shows
    // The focused cell is told after the window system has told of the control itself.
    QMetaObject::invokeMethod(
        this, [this] { CGridListAccessible::NotifyCursor(this); }, Qt::QueuedConnection);
}

void CGridListCtrl::focusOutEvent(QFocusEvent* /*event*/)
{
    RedrawRow(m_cursorRow);   // the red cursor cell goes
}
