#include "SourceFileList.h"

#include "WavFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A list in a window with an edit box beside it, over a folder of files, sorting by the
// collation of American English whatever the machine's locale.
class SourceFileListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        m_dir = fs::temp_directory_path() / ("duosplit-listview-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_list = std::make_unique<CSourceFileList>();
        m_other = std::make_unique<QLineEdit>(&m_window);
        m_other->setGeometry(0, 0, 50, 20);
        ASSERT_EQ(1, m_list->Create(&m_window, QRect(0, 30, 1100, 300)));   // every column in view
        m_window.resize(1200, 400);
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_list->setFocus();
    }
    void TearDown() override
    {
        m_list.reset();
        fs::remove_all(m_dir);
    }

    std::string Write(const std::string& relative, const std::string& bytes)
    {
        const fs::path path = m_dir / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    std::string Add(const std::string& relative, const std::string& bytes)
    {
        const std::string path = Write(relative, bytes);
        EXPECT_EQ(1, m_list->AddFile(path));
        return path;
    }
    void Clear()
    {
        m_list->SelectAll();
        m_list->RemoveSelected();
    }
    // The rows' file names, in row order, with '*' after a selected one.
    std::string Names() const
    {
        std::string names;
        for (int row = 0; row < m_list->GetItemCount(); ++row) {
            if (row > 0)
                names += ' ';
            names += m_list->GetItemPath(row).GetFileName();
            names += m_list->IsSelected(row) ? "*" : "";
        }
        return names;
    }
    void ClickHeader(int column)
    {
        QHeaderView* header = m_list->GetHeader();
        const QPoint point(header->sectionViewportPosition(column) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
    }

    fs::path m_dir;
    QWidget m_window;
    std::unique_ptr<QLineEdit> m_other;
    std::unique_ptr<CSourceFileList> m_list;
};

// The designed widths are for a 6-pixel average character: they follow the list's font, and
// the format and size columns always hold a 10-minute 16-bit stereo file's summary and a
// 100 MB file's size whole.
TEST_F(SourceFileListTest, ColumnWidthsFollowTheFontAndHoldTheWidestTexts)
{
    const char* const headings[] = {"File Folder", "Filename", "WAV Format", "Nb Bytes"};
    const int designed[] = {180, 200, 330, 70};
    const char* const widest[] = {nullptr, nullptr, "16 Bits, 2 Channels, 44100 Hz, 26 460 000 Samples, Time 10:00.000",
                                  "105 840 044 "};
    for (const char* family : {"DejaVu Sans Condensed", "DejaVu Sans", "DejaVu Sans Mono"}) {
        for (int points : {8, 12}) {
            SCOPED_TRACE(testing::Message() << family << " " << points);
            QWidget window;
            window.setFont(QFont(family, points));
            CSourceFileList list;
            ASSERT_EQ(1, list.Create(&window, QRect(0, 0, 600, 200)));
            const QFontMetrics metrics(list.viewport()->font());
            const int charWidth = int(
                std::lround(metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0));
            QHeaderView* header = list.GetHeader();
            ASSERT_EQ(4, list.GetColumnCount());
            for (int column = 0; column < 4; ++column) {
                SCOPED_TRACE(column);
                EXPECT_EQ(headings[column], header->model()->headerData(column, Qt::Horizontal).toString());
                const int width = header->sectionSize(column);
                const int scaled = int(std::lround(designed[column] * charWidth / 6.0));
                if (widest[column] == nullptr) {
                    EXPECT_EQ(scaled, width);
                    continue;
                }
                EXPECT_GE(width, scaled);
                // Whole, and clear of the grid line in the cell's last pixel column.
                const QString text = widest[column];
                EXPECT_EQ(text, metrics.elidedText(text, Qt::ElideRight, width - 1));
                EXPECT_LE(metrics.horizontalAdvance(text), width - 1);
            }
        }
    }
    // The designed font's widths stand as they are unless a text needs more.
    QWidget window;
    window.setFont(QFont("DejaVu Sans Condensed", 8));
    CSourceFileList list;
    ASSERT_EQ(1, list.Create(&window, QRect(0, 0, 600, 200)));
    if (QFontInfo(list.font()).family() == "DejaVu Sans Condensed") {
        EXPECT_EQ(180, list.GetHeader()->sectionSize(0));
        EXPECT_EQ(200, list.GetHeader()->sectionSize(1));
        EXPECT_EQ(70, list.GetHeader()->sectionSize(3));
    }
}

TEST_F(SourceFileListTest, AddFileWorksOutSummaryAndSizeOnceAndAppends)
{
    const std::string wav = Add("in/stereo.wav", SilentWav(2, 44100, 4000));
    const std::string missing = (m_dir / "gone" / "missing.wav").string();
    EXPECT_EQ(1, m_list->AddFile(missing));
    EXPECT_EQ(1, m_list->AddFile(wav));   // a second time: listed again
    ASSERT_EQ(3, m_list->GetItemCount());

    // the file changes on disk: the list keeps what it saw when the file was added
    Write("in/stereo.wav", "short");
    m_list->SortByColumn(2);
    m_list->SortByColumn(3);
    m_list->viewport()->grab();

    struct SRow
    {
        std::string path, summary;
        uint32_t size;
    };
    const std::vector<SRow> expected = {
        {missing, "Can't open filename", 0},
        {wav, "16 Bits, 2 Channels, 44100 Hz, 1 000 Samples, Time 0:00.023", 4044},
        {wav, "16 Bits, 2 Channels, 44100 Hz, 1 000 Samples, Time 0:00.023", 4044},
    };
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const CSourceFileEntry entry = m_list->GetItemEntry(row);
        EXPECT_EQ(expected[size_t(row)].path, m_list->GetItemPath(row).m_strPath);
        EXPECT_EQ(expected[size_t(row)].summary, entry.m_summary);
        EXPECT_EQ(expected[size_t(row)].size, entry.m_size);
        EXPECT_EQ(0, entry.m_selected);
    }
    EXPECT_EQ((m_dir / "gone/").string(), m_list->GetItemPath(0).GetDirectory());
}

TEST_F(SourceFileListTest, GetItemPathOfARowThatIsNotThereIsEmpty)
{
    m_list->AddFile("/nowhere/a.wav");
    EXPECT_EQ("", m_list->GetItemPath(1).m_strPath);
    EXPECT_EQ("", m_list->GetItemPath(-1).m_strPath);
    EXPECT_EQ(0, m_list->IsSelected(1));
    EXPECT_EQ(0, m_list->SetSelected(1, 1));
    EXPECT_EQ(0, m_list->SetSelected(-1, 1));
}

// A list whose underlying rows can refuse to be added.
class CRefusingList : public CSourceFileList
{
public:
    bool m_refuse = false;

protected:
    bool InsertListItem(int row) override { return !m_refuse && CSourceFileList::InsertListItem(row); }
};

TEST_F(SourceFileListTest, ARefusedRowTakesItsEntryBack)
{
    CRefusingList list;
    ASSERT_EQ(1, list.Create(&m_window, QRect(0, 0, 400, 200)));
    EXPECT_EQ(1, list.AddFile("/nowhere/first.wav"));
    list.m_refuse = true;
    EXPECT_EQ(0, list.AddFile("/nowhere/refused.wav"));
    EXPECT_EQ(1, list.GetItemCount());
    list.m_refuse = false;
    EXPECT_EQ(1, list.AddFile("/nowhere/third.wav"));
    EXPECT_EQ("third.wav", list.GetItemPath(1).GetFileName());
    EXPECT_EQ("", list.GetItemPath(2).m_strPath);
}

struct SRemoveCase
{
    const char* name;
    const char* selected;   // one flag per row a.wav to e.wav
    int cursor;
    const char* expectedNames;
    int expectedCursor;
};

const SRemoveCase kRemoveCases[] = {
    {"nothing selected", "00000", 3, "a b c d e", 3},
    {"rows 1 and 2, the cursor on row 3", "01100", 3, "a d e", 1},
    {"every row", "11111", 4, "", 0},
    {"the last rows under the cursor", "00011", 4, "a b c", 2},
    {"first and last", "10001", 2, "b c d", 1},
};

TEST_F(SourceFileListTest, DeleteRemovesTheSelectedRowsAndKeepsTheCursorOnItsFile)
{
    for (const SRemoveCase& c : kRemoveCases) {
        SCOPED_TRACE(c.name);
        Clear();
        for (const char* name : {"a", "b", "c", "d", "e"})
            m_list->AddFile("/nowhere/" + std::string(name));
        for (int row = 0; row < 5; ++row)
            m_list->SetSelected(row, c.selected[row] == '1');
        m_list->SetCursorRow(c.cursor);
        QTest::keyClick(m_list.get(), Qt::Key_Delete);
        EXPECT_EQ(c.expectedNames, Names());
        EXPECT_EQ(c.expectedCursor, m_list->GetCursorRow());
    }
}

TEST_F(SourceFileListTest, RemovingOneOfTwoRowsOfTheSameFileLeavesTheOther)
{
    m_list->AddFile("/nowhere/same.wav");
    m_list->AddFile("/nowhere/same.wav");
    m_list->SetSelected(0, 1);
    m_list->RemoveSelected();
    EXPECT_EQ("same.wav", Names());
}

struct SSelectKeyCase
{
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* expected;
    quint32 keycode = 0;   // nonzero: the key's xkb keycode, as the desktop reports it
};

// Rows a, b, c with b selected: the keys act once, with or without Ctrl.
const SSelectKeyCase kSelectKeyCases[] = {
    {Qt::Key_A, {}, "a* b* c*"},
    {Qt::Key_A, Qt::ControlModifier, "a* b* c*"},
    {Qt::Key_0, {}, "a b c"},
    {Qt::Key_0, Qt::ControlModifier, "a b c"},
    {Qt::Key_I, {}, "a* b c*"},
    {Qt::Key_I, Qt::ControlModifier, "a* b c*"},
    {Qt::Key_0, Qt::KeypadModifier, "a b* c"},
    {Qt::Key_ParenRight, Qt::ShiftModifier, "a b c", 19},   // the 0 key with Shift
    {Qt::Key_Space, {}, "a* b* c"},                         // the grid's own keys still work (cursor on row 0)
};

TEST_F(SourceFileListTest, SelectionKeysActOnceWithOrWithoutCtrl)
{
    for (const char* name : {"a", "b", "c"})
        m_list->AddFile("/nowhere/" + std::string(name));
    for (const SSelectKeyCase& c : kSelectKeyCases) {
        SCOPED_TRACE(QTest::toString(QKeySequence(c.key | c.modifiers)));
        m_list->SelectNone();
        m_list->SetSelected(1, 1);
        m_list->SetCursorRow(0);
        if (c.keycode == 0) {
            QTest::keyClick(m_list.get(), Qt::Key(c.key), c.modifiers);
        } else {
            QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.keycode, 0, 0);
            QApplication::sendEvent(m_list.get(), &press);
        }
        EXPECT_EQ(c.expected, Names());
    }
}

TEST_F(SourceFileListTest, InsertRunsTheAddCommandBeforeTheKeyReturns)
{
    m_list->AddFile("/nowhere/first.wav");
    QObject::connect(m_list.get(), &CSourceFileList::AddCommandRequested,
                     [this] { m_list->AddFile("/nowhere/added.wav"); });
    QTest::keyClick(m_list.get(), Qt::Key_Insert);
    EXPECT_EQ("first.wav added.wav", Names());
    EXPECT_EQ(0, m_list->GetCursorRow());
}

struct SCompareCase
{
    const char* a;
    const char* b;
    int expected;
};

// File names compared on the name column by the collation of American English.
const SCompareCase kCompareCases[] = {
    // case counts, but after the letters themselves
    {"abc", "ABC", 1},
    {"ABC", "abc", 3},
    {"b", "C", 1},
    {"same", "same", 2},
    // punctuation sorts as a symbol instead of being ignored
    {"a-b", "ab", 1},
    {"co-op", "coop", 1},
};

TEST_F(SourceFileListTest, TextColumnsCompareByTheLocaleWithCaseCounted)
{
    for (const SCompareCase& c : kCompareCases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        Clear();
        m_list->AddFile(std::string("/dir/") + c.a);
        m_list->AddFile(std::string("/dir/") + c.b);
        EXPECT_EQ(c.expected, m_list->CompareRows(0, 1, 1));
        EXPECT_EQ(2, m_list->CompareRows(0, 1, 0));   // the same folder
    }
    EXPECT_EQ(0, m_list->CompareRows(0, 1, 4));
    EXPECT_EQ(0, m_list->CompareRows(0, 2, 1));
}

struct SClickCase
{
    const char* name;
    int column;   // -1: add a file instead of a click
    const char* expected;
};

// Files (folder, name, size): (z, b, 90), (y, B, 1000), (x, a, 100), (w, C, 900); b and a
// selected, the cursor on row 1.
const SClickCase kClickCases[] = {
    {"Filename sorts ascending, selection travelling", 1, "a* b* B C"},
    {"Filename again: descending", 1, "C B b* a*"},
    {"File Folder: ascending", 0, "C a* B b*"},
    {"Filename after another column: ascending", 1, "a* b* B C"},
    {"sizes as numbers, not texts", 3, "b* a* C B"},
    {"a new file goes to the end", -1, "b* a* C B D"},
    {"the same header after adding: descending", 3, "B C a* b* D"},
};

TEST_F(SourceFileListTest, HeaderClicksToggleTheSortDirection)
{
    Add("z/b", std::string(90, 'x'));
    Add("y/B", std::string(1000, 'x'));
    Add("x/a", std::string(100, 'x'));
    Add("w/C", std::string(900, 'x'));
    m_list->SetSelected(0, 1);
    m_list->SetSelected(2, 1);
    m_list->SetCursorRow(1);
    for (const SClickCase& c : kClickCases) {
        SCOPED_TRACE(c.name);
        if (c.column < 0)
            Add("v/D", std::string(0, 'x'));
        else
            ClickHeader(c.column);
        EXPECT_EQ(c.expected, Names());
        EXPECT_EQ(1, m_list->GetCursorRow());
    }
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

TEST_F(SourceFileListTest, HeaderSortsGiveWhatTheExchangeSortGivesRowByRow)
{
    // A second list sorts through the plain exchange sort, collating every pair and swapping
    // whole entries; repeated folders, names and sizes show how equal rows end up.
    CSourceFileList plain;
    ASSERT_EQ(1, plain.Create(&m_window, QRect(0, 0, 400, 200)));
    const char* const folders[] = {"b", "A", "a", "B"};
    const char* const names[] = {"x.wav", "X.wav", "y-1.wav", "y1.wav", "x.wav"};
    for (int i = 0; i < 24; ++i) {
        const std::string path = Write(std::string(folders[i % 4]) + "/" + std::to_string(i) + "/" + names[(i * 3) % 5],
                                       std::string(size_t((i * 7) % 5), 'x'));
        m_list->AddFile(path);
        plain.AddFile(path);
    }
    // the folder column differs in every row, so sort by the other three
    for (int column : {1, 2, 3}) {
        for (int ascending : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "column " << column << " ascending " << ascending);
            m_list->SortByColumn(column);
            plain.SortRows(column, ascending);
            for (int row = 0; row < 24; ++row)
                ASSERT_EQ(plain.GetItemPath(row).m_strPath, m_list->GetItemPath(row).m_strPath) << "row " << row;
        }
    }
}

// A column the list has no key for compares 0 for every pair: the rows keep their order
// in either direction, and no call throws.
TEST_F(SourceFileListTest, AColumnItDoesNotKnowKeepsTheOrder)
{
    Add("d/a.wav", "1");
    Add("d/b.wav", "22");
    Add("d/c.wav", "333");
    m_list->SetSelected(1, 1);
    struct SStep
    {
        int column;
        const char* names;
    };
    const SStep steps[] = {
        {7, "a.wav b.wav* c.wav"},   // ascending
        {7, "a.wav b.wav* c.wav"},   // descending
        {7, "a.wav b.wav* c.wav"},   // ascending again
        {-1, "a.wav b.wav* c.wav"}, {-1, "a.wav b.wav* c.wav"},
        {1, "a.wav b.wav* c.wav"},   // a known column after them sorts as before
        {1, "c.wav b.wav* a.wav"},
    };
    for (const SStep& s : steps) {
        SCOPED_TRACE(s.column);
        EXPECT_NO_THROW(m_list->SortByColumn(s.column));
        EXPECT_EQ(s.names, Names());
    }
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

// The white pixels of one cell, and those of the expected text drawn alone at x in a cell
// of the same size (the row and the cursor cell are black or grey, the text white).
std::set<std::pair<int, int>> BrightPixels(const QImage& image, const QRect& area, QPoint offset)
{
    std::set<std::pair<int, int>> pixels;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).lightness() > 160)
                pixels.insert({x - offset.x(), y - offset.y()});
    return pixels;
}

struct SCellCase
{
    const char* name;
    const char* relativePath;
    uint32_t dataSize;
    int column;
    Qt::TextElideMode mode;   // how the expected text is cut to the cell
    bool right;
};

const SCellCase kCellCases[] = {
    {"a long folder loses its middle", "a-rather-long-first-folder/and-a-second-one-as-long/third/last-folder/x.wav", 0,
     0, Qt::ElideMiddle, false},
    {"a long name loses its end", "f/a-file-name-far-too-long-for-its-column-in-the-list.wav", 0, 1, Qt::ElideRight,
     false},
    {"an ampersand shows as it is", "f/Rock & Roll.wav", 0, 1, Qt::ElideRight, false},
    {"the summary", "f/s.wav", 400, 2, Qt::ElideRight, false},
    {"the size stands right, one blank from the edge", "f/s.wav", 1234522, 3, Qt::ElideRight, true},
};

TEST_F(SourceFileListTest, CellsShowTheirTextsCutToFit)
{
    for (const SCellCase& c : kCellCases) {
        SCOPED_TRACE(c.name);
        Clear();
        m_list->AddFile("/nowhere/cursor.wav");   // row 0 holds the cursor
        m_list->AddFile(Write(c.relativePath, SilentWav(1, 8000, c.dataSize)));
        m_list->SetCursorRow(0);

        const CSourceFileEntry entry = m_list->GetItemEntry(1);
        const std::string texts[] = {entry.m_path.GetDirectory(), entry.m_path.GetFileName(), entry.m_summary,
                                     entry.GetSizeText()};
        const QRect cell = m_list->GetCellRect(1, c.column);
        const QFontMetrics metrics = m_list->viewport()->fontMetrics();
        const QString shown = metrics.elidedText(QString::fromStdString(texts[c.column]), c.mode, cell.width());
        const int x = c.right ? cell.width() - metrics.horizontalAdvance(shown) : 0;
        QImage expected(cell.size(), QImage::Format_RGB32);
        expected.fill(Qt::black);
        {
            QPainter dc(&expected);
            dc.setFont(m_list->viewport()->font());
            dc.setPen(Qt::white);
            dc.drawText(QPoint(x, metrics.ascent()), shown);
        }
        const QRect inner(cell.x(), cell.y(), cell.width() - 1, cell.height() - 1);
        const auto drawn = BrightPixels(m_list->viewport()->grab().toImage(), inner, cell.topLeft());
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(BrightPixels(expected, expected.rect().adjusted(0, 0, -1, -1), {}), drawn);
    }
}

struct SSizeTextCase
{
    uint32_t size;
    const char* text;
};

const SSizeTextCase kSizeTextCases[] = {
    {0, "0 "},
    {999, "999 "},
    {1234567, "1 234 567 "},
    {2147483647, "2 147 483 647 "},
    // past the signed range the count stays positive
    {2147483648u, "2 147 483 648 "},
    {4294967295u, "4 294 967 295 "},
    {3000000007u, "3 000 000 007 "},
};

TEST(SourceFileEntry, SizeTextGroupsDigitsAndEndsWithABlank)
{
    for (const SSizeTextCase& c : kSizeTextCases) {
        SCOPED_TRACE(c.size);
        CSourceFileEntry entry;
        entry.m_size = c.size;
        EXPECT_EQ(c.text, entry.GetSizeText());
    }
}

struct SChoiceCase
{
    std::vector<uint32_t> channels;
    uint32_t count;
    std::vector<uint32_t> kept;
    const char* text;
};

const SChoiceCase kChoiceCases[] = {
    // rising order, each once; channels the file does not have are dropped
    {{3, 1, 3, 9, 0}, 4, {1, 3}, "2 of 4 channels chosen"},
    {{2}, 2, {2}, "1 of 2 channels chosen"},
    // every channel, or none, is no choice
    {{2, 1}, 2, {}, ""},
    {{}, 8, {}, ""},
    {{5, 6}, 4, {}, ""},
};

TEST(SourceFileEntry, AChoiceOfChannelsKeepsTheFilesOwnInOrderAndSaysHowMany)
{
    for (const SChoiceCase& c : kChoiceCases) {
        SCOPED_TRACE(c.text);
        CSourceFileEntry entry;
        entry.ChooseChannels(c.channels, c.count);
        EXPECT_EQ(c.kept, entry.m_channels);
        EXPECT_EQ(c.text, entry.GetChoiceText());
    }
}

// The choice belongs to the file: it follows its row through sorting and removals.
TEST_F(SourceFileListTest, ARowsChoiceOfChannelsFollowsItsFile)
{
    Add("a.wav", "x");
    Add("b.wav", "y");
    Add("c.wav", "z");
    m_list->SetItemChannels(0, {2}, 4);
    m_list->SetItemChannels(9, {1}, 4);   // no such row: nothing
    m_list->SortByColumn(1);
    m_list->SortByColumn(1);   // descending: c b a
    EXPECT_EQ("c.wav b.wav a.wav", Names());
    EXPECT_EQ(std::vector<uint32_t>{2}, m_list->GetItemChannels(2));
    EXPECT_TRUE(m_list->GetItemChannels(0).empty());
    m_list->SetSelected(0, 1);
    m_list->RemoveSelected();
    EXPECT_EQ(std::vector<uint32_t>{2}, m_list->GetItemChannels(1));
    EXPECT_EQ("1 of 4 channels chosen", m_list->GetItemEntry(1).GetChoiceText());
}

}   // namespace
