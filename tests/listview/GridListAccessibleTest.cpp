// The source-files list as assistive technology reads it (a table of rows and cells with
// the cursor cell focused and the selected rows), what it is told as the user works, and
// the last column filling a wide view.
#include "GridListAccessible.h"
#include "SourceFileList.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QHeaderView>

#include <algorithm>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SHeard
{
    QAccessible::Event type;
    int child;
};

std::vector<SHeard>* g_heard = nullptr;

void RecordUpdate(QAccessibleEvent* event)
{
    if (g_heard != nullptr)
        g_heard->push_back({event->type(), event->child()});
}

class GridListAccessibleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("duosplit-access-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        ASSERT_EQ(1, m_list.Create(&m_window, QRect(0, 0, 500, 200)));
        m_window.resize(600, 300);
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        for (const char* name : {"b.wav", "a.wav", "c.wav"}) {
            std::ofstream(m_dir / name) << std::string(std::string(name) == "c.wav" ? 1234 : 10, 'x');
            m_list.AddFile((m_dir / name).string());
        }
        m_table = QAccessible::queryAccessibleInterface(&m_list);
        ASSERT_NE(nullptr, m_table);
        ASSERT_NE(nullptr, m_table->tableInterface());
    }
    void TearDown() override
    {
        CGridListAccessible::SetReportHook(nullptr);
        g_heard = nullptr;
        fs::remove_all(m_dir);
    }

    QString Cell(int row, int column) const
    {
        QAccessibleInterface* cell = m_table->tableInterface()->cellAt(row, column);
        return cell ? cell->text(QAccessible::Name) : QStringLiteral("<none>");
    }
    // The focused cell as "row,column", or "" when none is.
    std::string Focused() const
    {
        QAccessibleInterface* cell = m_table->focusChild();
        if (cell == nullptr || !cell->state().focused)
            return "";
        QAccessibleTableCellInterface* place = cell->tableCellInterface();
        return std::to_string(place->rowIndex()) + "," + std::to_string(place->columnIndex());
    }

    fs::path m_dir;
    QWidget m_window;
    CSourceFileList m_list;
    QAccessibleInterface* m_table = nullptr;
};

}   // namespace

// Rows, columns in display order with their headings, whole cell texts, the cursor cell as
// the focused one, and the selection both ways: read from the flags, set through the table.
TEST_F(GridListAccessibleTest, ATableOfTheRowsWithTheCursorCellAndTheSelection)
{
    QAccessibleTableInterface* table = m_table->tableInterface();
    EXPECT_EQ(QAccessible::Table, m_table->role());
    EXPECT_EQ(3, table->rowCount());
    EXPECT_EQ(4, table->columnCount());
    EXPECT_EQ(4 + 3 * 4, m_table->childCount());
    EXPECT_EQ("Nb Bytes", table->columnDescription(3).toStdString());
    EXPECT_EQ(QAccessible::ColumnHeader, m_table->child(1)->role());
    EXPECT_EQ("Filename", m_table->child(1)->text(QAccessible::Name).toStdString());
    EXPECT_EQ("a.wav", Cell(1, 1).toStdString());
    EXPECT_EQ(QString::fromStdString(m_dir.string() + "/"), Cell(1, 0));
    EXPECT_EQ("1 234", Cell(2, 3).toStdString());   // no blank at the end
    EXPECT_EQ(m_table->tableInterface()->cellAt(2, 1),
              m_table->childAt(m_table->tableInterface()->cellAt(2, 1)->rect().center().x(),
                               m_table->tableInterface()->cellAt(2, 1)->rect().center().y()));

    m_list.clearFocus();
    EXPECT_EQ("", Focused());   // no focus, no focused cell
    m_list.setFocus();
    EXPECT_EQ("0,0", Focused());
    QTest::keyClick(&m_list, Qt::Key_Space);   // selects row 0, moves down
    QTest::keyClick(&m_list, Qt::Key_Right);
    EXPECT_EQ("1,1", Focused());
    EXPECT_TRUE(table->isRowSelected(0));
    EXPECT_TRUE(table->cellAt(0, 2)->state().selected);
    EXPECT_FALSE(table->cellAt(1, 2)->state().selected);
    EXPECT_TRUE(table->selectRow(2));
    EXPECT_EQ(1, m_list.IsSelected(2));
    EXPECT_TRUE(table->unselectRow(0));
    EXPECT_EQ(QList<int>{2}, table->selectedRows());
    EXPECT_EQ(4, table->selectedCellCount());
}

// Sorting, moving a column and removing rows change what the places hold: the table reads
// them afresh, and a cell whose row has gone is no longer valid.
TEST_F(GridListAccessibleTest, CellsFollowSortsMovedColumnsAndRemovedRows)
{
    QAccessibleInterface* lastRow = m_table->tableInterface()->cellAt(2, 1);
    const QAccessible::Id lastRowId = QAccessible::uniqueId(lastRow);
    m_list.SortByColumn(1);
    EXPECT_EQ("a.wav b.wav c.wav", (Cell(0, 1) + " " + Cell(1, 1) + " " + Cell(2, 1)).toStdString());
    m_list.GetHeader()->moveSection(1, 0);   // the user drags "Filename" to the left
    EXPECT_EQ("Filename", m_table->tableInterface()->columnDescription(0).toStdString());
    EXPECT_EQ("a.wav", Cell(0, 0).toStdString());
    m_list.SetSelected(2, 1);
    m_list.RemoveSelected();
    EXPECT_EQ(2, m_table->tableInterface()->rowCount());
    EXPECT_EQ(nullptr, m_table->tableInterface()->cellAt(2, 0));
    QAccessibleInterface* stale = QAccessible::accessibleInterface(lastRowId);
    EXPECT_TRUE(stale == nullptr || !stale->isValid());
}

// What a screen reader hears: the focused cell as the cursor moves, the selected state of
// the cells it knows, and the rows coming and going.
TEST_F(GridListAccessibleTest, TellsOfTheCursorTheSelectionAndTheRows)
{
    std::vector<SHeard> heard;
    g_heard = &heard;
    CGridListAccessible::SetReportHook(RecordUpdate);
    m_list.clearFocus();
    m_list.setFocus();
    QCoreApplication::processEvents();
    const auto saw = [&](QAccessible::Event type, int child) {
        for (const SHeard& h : heard)
            if (h.type == type && h.child == child)
                return true;
        return false;
    };
    EXPECT_TRUE(saw(QAccessible::Focus, 4 + 0));   // cell (0, 0)
    heard.clear();
    QTest::keyClick(&m_list, Qt::Key_Down);
    QTest::keyClick(&m_list, Qt::Key_Right);
    EXPECT_TRUE(saw(QAccessible::Focus, 4 + 4 + 0));
    EXPECT_TRUE(saw(QAccessible::Focus, 4 + 4 + 1));
    m_table->tableInterface()->cellAt(1, 2);   // a cell the reader knows
    heard.clear();
    QTest::keyClick(&m_list, Qt::Key_Space);
    EXPECT_TRUE(saw(QAccessible::StateChanged, 4 + 4 + 2));
    EXPECT_TRUE(saw(QAccessible::SelectionWithin, -1));
    heard.clear();
    QTest::keyClick(&m_list, Qt::Key_A);   // every row: told once
    EXPECT_EQ(1, std::count_if(heard.begin(), heard.end(), [](const SHeard& h) {
                  return h.type == QAccessible::SelectionWithin;
              }));
    heard.clear();
    m_list.AddFile((m_dir / "a.wav").string());
    EXPECT_TRUE(saw(QAccessible::TableModelChanged, -1));
    heard.clear();
    QTest::keyClick(&m_list, Qt::Key_Delete);   // the three selected rows go, the new one stays
    EXPECT_TRUE(saw(QAccessible::TableModelChanged, -1));
    EXPECT_EQ(1, m_table->tableInterface()->rowCount());
}

// Wider than its columns, the list's last column (in display order) fills the view; a
// column dragged to the end takes that part, and the one before gets its own width back.
TEST_F(GridListAccessibleTest, TheLastColumnFillsAWideView)
{
    QHeaderView* header = m_list.GetHeader();
    const int widths[] = {header->sectionSize(0), header->sectionSize(1), header->sectionSize(2),
                          header->sectionSize(3)};
    m_list.SetLastColumnFills(1);
    EXPECT_EQ(widths[3], header->sectionSize(3));   // narrower than its columns: nothing changes
    m_list.resize(2000, 200);
    EXPECT_EQ(m_list.viewport()->width(), header->length());
    EXPECT_EQ(widths[3], m_list.GetNaturalColumnWidth(3));
    header->moveSection(0, 3);   // "File Folder" is last now
    EXPECT_EQ(widths[3], header->sectionSize(3));
    EXPECT_GT(header->sectionSize(0), widths[0]);
    EXPECT_EQ(m_list.viewport()->width(), header->length());
    header->resizeSection(1, widths[1] + 50);   // the user widens another column
    EXPECT_EQ(m_list.viewport()->width(), header->length());
    m_list.resize(500, 200);
    EXPECT_EQ(widths[0], header->sectionSize(0));
}
