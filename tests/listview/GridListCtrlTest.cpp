#include "GridListCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const QColor kBlack(0, 0, 0);
const QColor kGrid(8, 32, 100);
const QColor kRed(255, 0, 0);
const QColor kGrey(128, 128, 128);
const QColor kBlue(16, 64, 200);
const QColor kLightBlue(128, 128, 200);

// A grid whose rows hold a selected flag and a value to sort on, and which records what
// the base class asks of it.
class CTestGrid : public CGridListCtrl
{
public:
    explicit CTestGrid(std::vector<int> widths) : m_widths(std::move(widths)) {}

    int InitControl() override
    {
        if (!CGridListCtrl::InitControl())
            return 0;
        for (size_t c = 0; c < m_widths.size(); ++c)
            InsertColumnAt(int(c), m_widths[c], "Column " + std::to_string(c));
        return m_initResult;
    }
    int IsSelected(int row) override { return InRange(row) ? m_flags[row] : 0; }
    int SetSelected(int row, int flag) override
    {
        if (!InRange(row))
            return 0;
        m_flags[row] = flag;
        return CGridListCtrl::SetSelected(row, flag);
    }
    int CompareRows(int a, int b, int /*column*/) override
    {
        ++m_compares;
        m_waitCursorSeen = m_waitCursorSeen ||
            (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        if (m_values[a].first != m_values[b].first)
            return m_values[a].first < m_values[b].first ? 1 : 3;
        return 2;
    }
    void SwapRows(int a, int b) override
    {
        m_swaps.emplace_back(a, b);
        std::swap(m_values[a], m_values[b]);
    }
    void DrawRowBackground(QPainter& dc, const QRect& rect, int row) override
    {
        m_painted.push_back(row);
        CGridListCtrl::DrawRowBackground(dc, rect, row);
    }
    void DrawCell(QPainter& dc, const QRect& cell, int row, int column) override
    {
        if (m_placeholder)
            CGridListCtrl::DrawCell(dc, cell, row, column);
    }

    void SetFlags(const std::string& flags)
    {
        m_flags.assign(flags.size(), 0);
        for (size_t i = 0; i < flags.size(); ++i)
            m_flags[i] = flags[i] == '1';
    }
    std::string Flags() const
    {
        std::string text;
        for (int flag : m_flags)
            text += flag ? '1' : '0';
        return text;
    }
    bool InRange(int row) const { return row >= 0 && row < int(m_flags.size()); }

    std::vector<int> m_widths;
    int m_initResult = 1;
    std::vector<int> m_flags;
    std::vector<std::pair<int, char>> m_values;   // sort value, tag
    std::vector<std::pair<int, int>> m_swaps;
    std::vector<int> m_painted;
    int m_compares = 0;
    bool m_waitCursorSeen = false;
    bool m_placeholder = false;
};

// A window holding the grid and an edit box that can take the focus from it.
class GridListCtrlTest : public ::testing::Test
{
protected:
    void Make(std::vector<int> widths, int rows, int viewWidth, double pageRows)
    {
        m_grid = std::make_unique<CTestGrid>(std::move(widths));
        m_other = std::make_unique<QLineEdit>(&m_window);
        m_other->setGeometry(0, 0, 50, 20);
        ASSERT_EQ(1, m_grid->Create(&m_window, QRect(0, 30, 100, 100)));
        m_grid->SetRowCount(rows);
        m_grid->SetFlags(std::string(size_t(rows), '0'));
        m_window.resize(1000, 1000);
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        SetViewportSize(viewWidth, int(pageRows * m_grid->GetRowHeight()));
        m_grid->setFocus();
        ASSERT_TRUE(m_grid->hasFocus());
    }

    // Sizes the control so that its viewport (where rows are drawn) is width x height,
    // whichever scroll bars show.
    void SetViewportSize(int width, int height)
    {
        for (int pass = 0; pass < 3; ++pass) {
            const QSize extra = m_grid->size() - m_grid->viewport()->size();
            m_grid->resize(width + extra.width(), height + extra.height());
        }
        ASSERT_EQ(QSize(width, height), m_grid->viewport()->size());
    }

    void Place(int row, int column)
    {
        m_grid->SetCursorRow(row);
        m_grid->SetCursorColumn(column);
    }

    QImage Grab() const { return m_grid->viewport()->grab().toImage(); }
    QColor PixelAt(const QImage& image, QPoint point) const { return image.pixelColor(point); }
    QPoint CellCentre(int row, int position) const { return m_grid->GetCellRect(row, position).center(); }

    QWidget m_window;
    std::unique_ptr<QLineEdit> m_other;
    std::unique_ptr<CTestGrid> m_grid;
};

TEST_F(GridListCtrlTest, EveryKeyIsHarmlessInAnEmptyControl)
{
    Make({}, 0, 300, 3.5);
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Down, {}},
        {Qt::Key_Up, {}},
        {Qt::Key_PageDown, {}},
        {Qt::Key_PageUp, {}},
        {Qt::Key_Right, {}},
        {Qt::Key_Left, {}},
        {Qt::Key_Home, {}},
        {Qt::Key_End, {}},
        {Qt::Key_Home, Qt::ControlModifier},
        {Qt::Key_End, Qt::ControlModifier},
        {Qt::Key_Space, {}},
        {Qt::Key_A, Qt::ControlModifier},
        {Qt::Key_0, Qt::ControlModifier},
        {Qt::Key_I, Qt::ControlModifier},
    };
    for (const auto& [key, modifiers] : keys) {
        SCOPED_TRACE(QTest::toString(QKeySequence(key | modifiers)));
        QTest::keyClick(m_grid.get(), key, modifiers);
        EXPECT_EQ(0, m_grid->GetCursorRow());
        EXPECT_EQ(0, m_grid->GetCursorColumn());
    }
}

struct SKeyCase
{
    const char* name;
    int row, column;
    const char* flags;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int expectedRow, expectedColumn;
    const char* expectedFlags;
    int expectedTop = -1;   // -1: not checked
};

const Qt::KeyboardModifiers kNone;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;

// Five rows, three of them a page, three columns.
const SKeyCase kKeyCases[] = {
    // rows move and clamp; Shift is not looked at
    {"Down", 0, 0, "00000", Qt::Key_Down, kNone, 1, 0, "00000"},
    {"Down on the last row", 4, 0, "00000", Qt::Key_Down, kNone, 4, 0, "00000"},
    {"Up on the first row", 0, 0, "00000", Qt::Key_Up, kNone, 0, 0, "00000"},
    {"Shift+Down", 1, 0, "00000", Qt::Key_Down, Qt::ShiftModifier, 2, 0, "00000"},
    // a page is the three rows that fit whole; the view scrolls only as far as the cursor
    {"Page Down from 0", 0, 0, "00000", Qt::Key_PageDown, kNone, 3, 0, "00000", 1},
    {"Page Down from 3", 3, 0, "00000", Qt::Key_PageDown, kNone, 4, 0, "00000", 2},
    {"Page Up from 1", 1, 0, "00000", Qt::Key_PageUp, kNone, 0, 0, "00000", 0},
    {"Page Up from 4", 4, 0, "00000", Qt::Key_PageUp, kNone, 1, 0, "00000", 1},
    // Space toggles the cursor row, then moves down
    {"Space", 1, 0, "01100", Qt::Key_Space, kNone, 2, 0, "00100"},
    {"Space on the last row", 4, 0, "00000", Qt::Key_Space, kNone, 4, 0, "00001"},
    // columns move and clamp
    {"Right", 0, 0, "00000", Qt::Key_Right, kNone, 0, 1, "00000"},
    {"Right on the last column", 0, 2, "00000", Qt::Key_Right, kNone, 0, 2, "00000"},
    {"Left on the first column", 2, 0, "00000", Qt::Key_Left, kNone, 2, 0, "00000"},
    // Home and End: columns, or rows while Ctrl is held without Alt
    {"Home", 2, 2, "00000", Qt::Key_Home, kNone, 2, 0, "00000"},
    {"Ctrl+Home", 2, 2, "00000", Qt::Key_Home, kCtrl, 0, 2, "00000"},
    {"Ctrl+Shift+Home", 2, 2, "00000", Qt::Key_Home, kCtrl | Qt::ShiftModifier, 0, 2, "00000"},
    {"Ctrl+Alt+Home", 2, 2, "00000", Qt::Key_Home, kCtrlAlt, 2, 0, "00000"},
    {"End", 2, 0, "00000", Qt::Key_End, kNone, 2, 2, "00000"},
    {"Ctrl+End", 2, 0, "00000", Qt::Key_End, kCtrl, 4, 0, "00000"},
    {"Ctrl+Alt+End", 2, 0, "00000", Qt::Key_End, kCtrlAlt, 2, 2, "00000"},
    // the selection keys act only with Ctrl, whatever Alt does
    {"A", 1, 0, "01100", Qt::Key_A, kNone, 1, 0, "01100"},
    {"Ctrl+A", 1, 0, "01100", Qt::Key_A, kCtrl, 1, 0, "11111"},
    {"0", 1, 0, "01100", Qt::Key_0, kNone, 1, 0, "01100"},
    {"Ctrl+0", 1, 0, "01101", Qt::Key_0, kCtrl, 1, 0, "00000"},
    {"Ctrl+0 on the keypad", 1, 0, "01101", Qt::Key_0, kCtrl | Qt::KeypadModifier, 1, 0, "01101"},
    {"I", 1, 0, "01101", Qt::Key_I, kNone, 1, 0, "01101"},
    {"Ctrl+I", 1, 0, "01101", Qt::Key_I, kCtrl, 1, 0, "10010"},
    {"Ctrl+Alt+I", 1, 0, "01101", Qt::Key_I, kCtrlAlt, 1, 0, "10010"},
    // any other key does nothing
    {"X", 1, 1, "01101", Qt::Key_X, kNone, 1, 1, "01101"},
    {"Ctrl+Insert", 1, 1, "01101", Qt::Key_Insert, kCtrl, 1, 1, "01101"},
};

TEST_F(GridListCtrlTest, KeysMoveTheCursorAndChangeTheSelection)
{
    Make({80, 80, 80}, 5, 300, 3.5);
    ASSERT_EQ(3, m_grid->GetCountPerPage());
    for (const SKeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        m_grid->verticalScrollBar()->setValue(0);
        Place(c.row, c.column);
        m_grid->SetFlags(c.flags);
        QTest::keyClick(m_grid.get(), c.key, c.modifiers);
        EXPECT_EQ(c.expectedRow, m_grid->GetCursorRow());
        EXPECT_EQ(c.expectedColumn, m_grid->GetCursorColumn());
        EXPECT_EQ(c.expectedFlags, m_grid->Flags());
        if (c.expectedTop >= 0) {
            EXPECT_EQ(c.expectedTop, m_grid->GetTopRow());
        }
    }
}

// A layout may report the digit key 0 as the sign that Shift puts on it (")") or as a
// letter of its own ("\u00e0" on a French keyboard); the key's place (xkb keycode 19)
// still makes it the 0 of the key table. Another key typing the same sign does not.
TEST_F(GridListCtrlTest, TheZeroKeyIsKnownByItsPlaceWhateverTheLayoutCallsIt)
{
    Make({80, 80, 80}, 5, 300, 3.5);
    struct SCase
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 keycode;
        const char* expectedFlags;
    };
    const SCase cases[] = {
        {"Ctrl+Shift+0 read as ')'", Qt::Key_ParenRight, kCtrl | Qt::ShiftModifier, 19, "00000"},
        {"Ctrl+0 read as a letter", Qt::Key_Agrave, kCtrl, 19, "00000"},
        {"Shift+0 without Ctrl", Qt::Key_ParenRight, Qt::ShiftModifier, 19, "01101"},
        {"Ctrl+')' of another key", Qt::Key_ParenRight, kCtrl | Qt::ShiftModifier, 18, "01101"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_grid->SetFlags("01101");
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.keycode, 0, 0);
        QApplication::sendEvent(m_grid.get(), &press);
        EXPECT_EQ(c.expectedFlags, m_grid->Flags());
    }
}

TEST_F(GridListCtrlTest, KeysOutsideTheTableGoOnToTheParent)
{
    struct CKeyLog : QWidget
    {
        void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
        std::vector<int> keys;
    } parent;
    CTestGrid grid({80});
    grid.Create(&parent, QRect(0, 0, 200, 100));
    grid.SetRowCount(3);
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Down, Qt::Key_Return, Qt::Key_A, Qt::Key_F5})
        QTest::keyClick(&grid, key);
    EXPECT_EQ((std::vector<int>{Qt::Key_Escape, Qt::Key_Return, Qt::Key_F5}), parent.keys);
}

struct SColourCase
{
    const char* name;
    int cursorRow;
    bool focus;
    int row, position;
    QColor expected;
};

// Rows 0 to 3, row 1 selected, the cursor in column 0.
const SColourCase kColourCases[] = {
    // the four row states, away from the cursor cell
    {"plain row", 2, true, 0, 1, kBlack},
    {"selected row", 2, true, 1, 1, kBlue},
    {"cursor row", 2, true, 2, 1, kGrey},
    {"selected cursor row", 1, true, 1, 1, kLightBlue},
    // the cursor cell is red only while the control has the focus
    {"cursor cell with focus", 2, true, 2, 0, kRed},
    {"selected cursor cell with focus", 1, true, 1, 0, kRed},
    {"cursor cell without focus", 2, false, 2, 0, kGrey},
    {"selected cursor cell without focus", 1, false, 1, 0, kLightBlue},
};

TEST_F(GridListCtrlTest, RowsAreDrawnInTheColourOfTheirState)
{
    Make({80, 80, 80}, 4, 300, 6.5);
    for (const SColourCase& c : kColourCases) {
        SCOPED_TRACE(c.name);
        m_grid->SetFlags("0100");
        Place(c.cursorRow, 0);
        if (c.focus)
            m_grid->setFocus();
        else
            m_other->setFocus();
        EXPECT_EQ(c.expected, PixelAt(Grab(), CellCentre(c.row, c.position)));
    }
}

TEST_F(GridListCtrlTest, GridLinesFrameEveryCellAndTheRedFillLeavesThemAlone)
{
    Make({80, 80, 80}, 2, 300, 6.5);
    Place(0, 0);
    const QImage image = Grab();
    const QRect cell = m_grid->GetCellRect(0, 0);   // the cursor cell, with the focus
    const int right = cell.x() + cell.width();
    const int bottom = cell.y() + cell.height();
    const int middle = cell.center().y();
    // the fill covers the row's left line, but not the cell's right line or the row's bottom line
    EXPECT_EQ(kRed, PixelAt(image, {cell.x(), middle}));
    EXPECT_EQ(kRed, PixelAt(image, {right - 2, bottom - 2}));
    EXPECT_EQ(kGrid, PixelAt(image, {right - 1, middle}));
    EXPECT_EQ(kGrid, PixelAt(image, {cell.center().x(), bottom - 1}));
    // a plain row: its left line, bottom line and the lines between cells
    const QRect next = m_grid->GetCellRect(1, 1);
    EXPECT_EQ(kGrid, PixelAt(image, {0, next.center().y()}));
    EXPECT_EQ(kGrid, PixelAt(image, {next.x() - 1, next.center().y()}));
    EXPECT_EQ(kGrid, PixelAt(image, {next.x() + next.width() - 1, next.center().y()}));
    EXPECT_EQ(kGrid, PixelAt(image, {next.center().x(), next.y() + next.height() - 1}));
    EXPECT_EQ(kBlack, PixelAt(image, next.center()));
    // past the last column and below the last row the list's own black shows
    EXPECT_EQ(kBlack, PixelAt(image, {260, next.center().y()}));
    EXPECT_EQ(kBlack, PixelAt(image, {next.center().x(), next.y() + 2 * next.height()}));
}

TEST_F(GridListCtrlTest, TheBaseControlDrawsAPlaceholderCentredInEachCell)
{
    Make({240}, 1, 300, 3.5);
    m_grid->m_placeholder = true;
    m_other->setFocus();   // grey row, white text
    const QImage image = Grab();
    const QRect cell = m_grid->GetCellRect(0, 0);
    int first = -1;
    int last = -1;
    for (int x = cell.x(); x < cell.x() + cell.width(); ++x) {
        for (int y = cell.y(); y < cell.y() + cell.height(); ++y) {
            if (image.pixelColor(x, y).lightness() > 200) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
    }
    const int expectedWidth = m_grid->viewport()->fontMetrics().horizontalAdvance("Override DrawItemColumn !");
    ASSERT_GE(first, 0);
    EXPECT_NEAR(expectedWidth, last - first + 1, 4);
    EXPECT_NEAR(cell.x() + cell.width() / 2, (first + last) / 2, 3);
}

TEST_F(GridListCtrlTest, CursorMovesRedrawOnlyTheRowsConcerned)
{
    Make({80, 80, 80}, 6, 300, 6.5);
    Place(2, 0);
    QCoreApplication::processEvents();
    m_grid->m_painted.clear();
    QTest::keyClick(m_grid.get(), Qt::Key_Down);
    QCoreApplication::processEvents();
    std::sort(m_grid->m_painted.begin(), m_grid->m_painted.end());
    EXPECT_EQ((std::vector<int>{2, 3}), m_grid->m_painted);

    m_grid->m_painted.clear();
    QTest::keyClick(m_grid.get(), Qt::Key_Right);
    QCoreApplication::processEvents();
    EXPECT_EQ((std::vector<int>{3}), m_grid->m_painted);
}

struct SMouseCase
{
    const char* name;
    Qt::MouseButton button;
    bool doubleClick;
    QPoint point;   // in rows (y) and pixels from the left (x); row 9: below the last row
    int expectedRow, expectedColumn;
    const char* expectedFlags;
    bool expectedFocus;
};

// Five rows in a view of eight, columns 60 pixels wide; the cursor starts on row 1 column 0,
// with the focus elsewhere.
const SMouseCase kMouseCases[] = {
    // the left button moves the cursor to the cell and takes the focus, never selects
    {"left on a cell", Qt::LeftButton, false, {130, 3}, 3, 2, "01000", true},
    {"left past the last column", Qt::LeftButton, false, {200, 3}, 1, 0, "01000", true},
    {"left below the last row", Qt::LeftButton, false, {30, 7}, 1, 0, "01000", true},
    // each right click toggles the row under it, leaving the cursor and the focus
    {"right on a row", Qt::RightButton, false, {130, 3}, 1, 0, "01010", false},
    {"right on a selected row", Qt::RightButton, false, {10, 1}, 1, 0, "00000", false},
    {"right double-click", Qt::RightButton, true, {130, 3}, 1, 0, "01000", false},
    {"right below the last row", Qt::RightButton, false, {30, 7}, 1, 0, "01000", false},
};

TEST_F(GridListCtrlTest, MouseButtonsMoveTheCursorAndToggleRows)
{
    Make({60, 60, 60}, 5, 300, 8.5);
    const int height = m_grid->GetRowHeight();
    for (const SMouseCase& c : kMouseCases) {
        SCOPED_TRACE(c.name);
        m_grid->SetFlags("01000");
        Place(1, 0);
        m_other->setFocus();
        const QPoint point(c.point.x(), c.point.y() * height + height / 2);
        QTest::mouseClick(m_grid->viewport(), c.button, {}, point);
        if (c.doubleClick) {
            // what a double-click delivers after the first click: the second press arrives
            // as a double-click event (QTest sends that event alone)
            QTest::mouseDClick(m_grid->viewport(), c.button, {}, point);
            QTest::mouseRelease(m_grid->viewport(), c.button, {}, point);
        }
        EXPECT_EQ(c.expectedRow, m_grid->GetCursorRow());
        EXPECT_EQ(c.expectedColumn, m_grid->GetCursorColumn());
        EXPECT_EQ(c.expectedFlags, m_grid->Flags());
        EXPECT_EQ(c.expectedFocus, m_grid->hasFocus());
    }
}

struct SScrollCase
{
    const char* name;
    Qt::Key key;
    int expectedColumn;
    int expectedScroll;
};

// Four columns of 100 pixels in a view of 150, one key after the other.
const SScrollCase kScrollCases[] = {
    {"Right: the right edge comes into view", Qt::Key_Right, 1, 50},
    {"Right again", Qt::Key_Right, 2, 150},
    {"Left: the view starts one pixel before the left edge", Qt::Key_Left, 1, 99},
    {"Home: as far left as it goes", Qt::Key_Home, 0, 0},
    {"End", Qt::Key_End, 3, 250},
};

TEST_F(GridListCtrlTest, TheViewScrollsSidewaysToShowTheCursorColumn)
{
    Make({100, 100, 100, 100}, 3, 150, 3.5);
    for (const SScrollCase& c : kScrollCases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(m_grid.get(), c.key);
        EXPECT_EQ(c.expectedColumn, m_grid->GetCursorColumn());
        EXPECT_EQ(c.expectedScroll, m_grid->horizontalScrollBar()->value());
    }
}

TEST_F(GridListCtrlTest, DraggedColumnsCountInTheirDisplayOrder)
{
    Make({50, 60, 200}, 3, 150, 3.5);
    Place(1, 1);
    QHeaderView* header = m_grid->GetHeader();
    const int y = header->height() / 2;
    const int from = header->sectionViewportPosition(2) + 20;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, {from, y});
    QTest::mouseMove(header->viewport(), {from - 20, y});
    QTest::mouseMove(header->viewport(), {5, y});
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, {5, y});
    ASSERT_EQ(0, header->visualIndex(2));

    QTest::keyClick(m_grid.get(), Qt::Key_Home);
    EXPECT_EQ(0, m_grid->GetCursorColumn());
    EXPECT_EQ(2, m_grid->GetColumnIndex(0));
    QImage image = Grab();
    const int rowY = m_grid->GetCellRect(1, 0).center().y();
    EXPECT_EQ(kRed, PixelAt(image, {100, rowY}));   // inside the 200 pixels of column 2
    EXPECT_EQ(QRect(200, m_grid->GetCellRect(1, 0).y(), 50, m_grid->GetRowHeight()), m_grid->GetCellRect(1, 1));

    // moving right to column 0, now second, scrolls by the width of column 2
    QTest::keyClick(m_grid.get(), Qt::Key_Right);
    EXPECT_EQ(100, m_grid->horizontalScrollBar()->value());
    // a click in the first 200 pixels hits the first display position
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, {10, rowY});
    EXPECT_EQ(0, m_grid->GetCursorColumn());
}

struct SRowCase
{
    const char* name;
    int rows, cursor;
    bool insert;
    int at;
    int expectedResult, expectedCount, expectedCursor;
};

const SRowCase kRowCases[] = {
    // inserting clamps the row and keeps the cursor on its row
    {"insert at -3", 5, 2, true, -3, 1, 6, 3},
    {"insert past the end", 5, 2, true, 15, 1, 6, 2},
    {"insert at the cursor row", 5, 2, true, 2, 1, 6, 3},
    {"insert below the cursor", 5, 2, true, 3, 1, 6, 2},
    {"insert into an empty control", 0, 0, true, 0, 1, 1, 0},
    // deleting
    {"delete above the cursor", 5, 2, false, 1, 1, 4, 1},
    {"delete the cursor row", 5, 2, false, 2, 1, 4, 2},
    {"delete below the cursor", 5, 2, false, 3, 1, 4, 2},
    {"delete the last row under the cursor", 5, 4, false, 4, 1, 4, 3},
    {"delete the only row", 1, 0, false, 0, 1, 0, 0},
    {"delete past the end", 5, 2, false, 5, 0, 5, 2},
    {"delete at -1", 5, 2, false, -1, 0, 5, 2},
};

TEST_F(GridListCtrlTest, InsertingAndDeletingRowsKeepsTheCursorOnItsRow)
{
    Make({80}, 0, 300, 3.5);
    for (const SRowCase& c : kRowCases) {
        SCOPED_TRACE(c.name);
        m_grid->SetRowCount(c.rows);
        m_grid->SetCursorRow(c.cursor);
        const int result = c.insert ? m_grid->InsertRow(c.at) : m_grid->DeleteRow(c.at);
        EXPECT_EQ(c.expectedResult, result);
        EXPECT_EQ(c.expectedCount, m_grid->GetItemCount());
        EXPECT_EQ(c.expectedCursor, m_grid->GetCursorRow());
    }
}

TEST_F(GridListCtrlTest, SetRowCountAppendsOrDropsLastRows)
{
    Make({80}, 5, 300, 3.5);
    m_grid->SetCursorRow(4);
    EXPECT_EQ(1, m_grid->SetRowCount(2));
    EXPECT_EQ(2, m_grid->GetItemCount());
    EXPECT_EQ(1, m_grid->GetCursorRow());
    EXPECT_EQ(1, m_grid->SetRowCount(7));
    EXPECT_EQ(7, m_grid->GetItemCount());
    EXPECT_EQ(1, m_grid->GetCursorRow());
    EXPECT_EQ(1, m_grid->SetRowCount(-4));
    EXPECT_EQ(0, m_grid->GetItemCount());
    EXPECT_EQ(0, m_grid->GetCursorRow());
}

TEST_F(GridListCtrlTest, ColumnsAreCountedAndTheCursorColumnFollowsDeletions)
{
    Make({10, 20, 30}, 1, 300, 3.5);
    EXPECT_EQ(0, m_grid->InsertColumnAt(-1, 40, "no"));
    EXPECT_EQ(3, m_grid->GetColumnCount());
    // past the end the column is appended and counted, but its width cannot be set
    EXPECT_EQ(0, m_grid->InsertColumnAt(7, 40, "appended"));
    EXPECT_EQ(4, m_grid->GetColumnCount());
    EXPECT_EQ("appended", m_grid->GetHeader()->model()->headerData(3, Qt::Horizontal).toString());

    m_grid->SetCursorColumn(3);
    EXPECT_EQ(0, m_grid->DeleteColumnAt(4));
    EXPECT_EQ(1, m_grid->DeleteColumnAt(3));
    EXPECT_EQ(2, m_grid->GetCursorColumn());
    EXPECT_EQ(1, m_grid->DeleteColumnAt(0));
    EXPECT_EQ(1, m_grid->GetCursorColumn());
    EXPECT_EQ(1, m_grid->DeleteColumnAt(0));
    EXPECT_EQ(1, m_grid->DeleteColumnAt(0));
    EXPECT_EQ(-1, m_grid->GetCursorColumn());
    EXPECT_EQ(0, m_grid->GetColumnCount());
}

TEST_F(GridListCtrlTest, CreateRunsOnceAndFailsWithInitControl)
{
    CTestGrid failing({10});
    failing.m_initResult = 0;
    EXPECT_EQ(0, failing.Create(&m_window, QRect(0, 0, 100, 100)));
    EXPECT_EQ(nullptr, failing.parentWidget());
    EXPECT_FALSE(failing.isVisible());

    CTestGrid grid({10});
    EXPECT_EQ(1, grid.Create(&m_window, QRect(0, 0, 100, 100)));
    EXPECT_EQ(1, grid.Create(nullptr, QRect(0, 0, 50, 50)));
    EXPECT_EQ(&m_window, grid.parentWidget());
    EXPECT_EQ(1, grid.GetColumnCount());
}

struct SSortCase
{
    const char* name;
    int ascending;
    std::vector<std::pair<int, int>> expectedSwaps;
    const char* expectedTags;
};

// Rows (2, a), (1, b), (2, c), sorted on the number.
const SSortCase kSortCases[] = {
    {"ascending swaps only rows that sort before", 1, {{1, 0}}, "bac"},
    // descending swaps every pair that does not sort before, each row with itself and equal rows
    {"descending swaps equal rows and a row with itself", 0, {{2, 2}, {2, 1}, {1, 1}, {1, 0}, {0, 0}}, "cab"},
};

TEST_F(GridListCtrlTest, SortRowsFollowsTheExchangeOrder)
{
    Make({80}, 3, 300, 3.5);
    for (const SSortCase& c : kSortCases) {
        SCOPED_TRACE(c.name);
        m_grid->m_values = {{2, 'a'}, {1, 'b'}, {2, 'c'}};
        m_grid->m_swaps.clear();
        m_grid->SortRows(0, c.ascending);
        EXPECT_EQ(c.expectedSwaps, m_grid->m_swaps);
        std::string tags;
        for (const auto& value : m_grid->m_values)
            tags += value.second;
        EXPECT_EQ(c.expectedTags, tags);
    }
}

TEST_F(GridListCtrlTest, SortRowsComparesEveryPairUnderTheWaitCursor)
{
    Make({80}, 0, 300, 3.5);
    for (int rows : {0, 1, 4}) {
        SCOPED_TRACE(rows);
        m_grid->SetRowCount(rows);
        m_grid->m_values.assign(size_t(rows), {0, 'x'});
        m_grid->m_compares = 0;
        m_grid->m_waitCursorSeen = false;
        m_grid->SortRows(0, 1);
        EXPECT_EQ(rows * (rows + 1) / 2, m_grid->m_compares);
        EXPECT_EQ(rows > 0, m_grid->m_waitCursorSeen);
        EXPECT_EQ(nullptr, QApplication::overrideCursor());
    }
}

TEST_F(GridListCtrlTest, AHeaderClickOnTheBaseControlShowsTheColumnIndex)
{
    Make({80, 90, 100}, 2, 400, 3.5);
    QHeaderView* header = m_grid->GetHeader();
    header->moveSection(1, 0);   // the column inserted at 1 now shows first
    QString text;
    QTimer::singleShot(0, [&text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, {20, header->height() / 2});
    EXPECT_EQ("Sort on column no 1 !", text);
}

}   // namespace
