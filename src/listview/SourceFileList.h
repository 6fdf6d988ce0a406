#pragma once

#include "GridListCtrl.h"
#include "SourceFileEntry.h"

#include <QCollator>

#include <string>
#include <vector>

// The list of source files: a grid with four columns, "File Folder" (180 pixels),
// "Filename" (200), "WAV Format" (330) and "Nb Bytes" (70), and one row per file, each backed
// by a CSourceFileEntry. The widths are those of a font whose average character is 6 pixels
// wide, scaled to the list's font when it is created; the format and size columns are made
// wide enough for a 10-minute 16-bit stereo file's summary and a 100 MB file's size. Keys of
// its own, with or without Ctrl: Insert (the Add command), Delete (RemoveSelected), 0
// (SelectNone), A (SelectAll) and I (InvertSelection); the rest are the grid's.
//
// Sorting (a header click): the first click on a column sorts it ascending, the next click on
// the same column descending, and so on; another column starts ascending. The folder, name
// and format columns compare by the system locale's collation with case counting; the size
// compares as a number.
//
// Threads: everything runs on the interface thread. The extraction job never reads the
// list: Extract hands it a copy of the paths before its worker starts.
class CSourceFileList : public CGridListCtrl
{
    Q_OBJECT

public:
    CSourceFileList();
    ~CSourceFileList() override;

    // Appends a row for the file at path (missing, unreadable or non-WAV files too: the
    // summary and size say so; a path already listed is listed again). The file is opened
    // once for its summary and once for its size, and never again by the list. Returns 1, or
    // 0 when the list refuses the row, in which case the entry is dropped again.
    int AddFile(const std::string& path);
    // Deletes every selected row (the others keep their order); the cursor moves as for
    // DeleteRow. Nothing happens when no row is selected.
    void RemoveSelected();
    // A copy of the path of a row in [0, GetItemCount() - 1]; an empty path otherwise.
    CFilePath GetItemPath(int row) const;
    // Marks the rows of this path as the file that plays: their texts are drawn in bold.
    // An empty path marks none. Rows are matched by path, so the mark follows its row
    // through sorting and removals.
    void SetPlayingPath(const std::string& path);
    const std::string& GetPlayingPath() const { return m_playingPath; }
    // A copy of a row's whole entry, on the same terms as GetItemPath (an empty entry for a
    // row that is not there).
    CSourceFileEntry GetItemEntry(int row) const;
    // The channels (from 1) chosen for a row's next run out of its file's count, as
    // CSourceFileEntry::ChooseChannels keeps them; the row's tool tip then says how many
    // are chosen. Nothing for a row that is not there.
    void SetItemChannels(int row, const std::vector<uint32_t>& channels, uint32_t count);
    // The row's chosen channels; empty: every one (and for a row that is not there).
    std::vector<uint32_t> GetItemChannels(int row) const;

    // 1/2/3 as the grid expects for columns 0 to 3; 0 for another column or a row that is
    // not there.
    int CompareRows(int rowA, int rowB, int column) override;
    // Exchanges two entries whole, selected flag included; redraws nothing.
    void SwapRows(int rowA, int rowB) override;
    void DrawCell(QPainter& dc, const QRect& cell, int row, int column) override;
    // The folder, the file name, the summary and the size ("1 234 567", without the blank
    // that keeps it off the cell's edge), as the columns show them before any cut.
    QString GetCellText(int row, int column) const override;
    void SortByColumn(int column) override;
    // 0 for a row that is not there.
    int IsSelected(int row) override;
    // 0 and no change for a row that is not there.
    int SetSelected(int row, int flag) override;
    int InitControl() override;

signals:
    // The Insert key asks the parent for its Add command. Emitted from the key handler on the
    // interface thread; with the default (direct) connection the receiver's slot runs, and
    // may add rows, before the key handling goes on.
    void AddCommandRequested();

protected:
    void OnKeyDown(QKeyEvent* event) override;
    // Tool tips: a row whose channels were chosen says how many.
    bool viewportEvent(QEvent* event) override;

private:
    // A sort in progress (SortByColumn): the rows' keys and the entries' new order are
    // swapped in place of the entries, which move once at the end. Keys are the size, or for
    // a text column the text's rank in collation order (equal texts, equal ranks).
    struct SSortState
    {
        bool active = false;
        int column = -1;
        std::vector<uint32_t> keys;   // by row
        std::vector<int> order;       // by row: the entry that is there now
    };

    bool HasEntry(int row) const;
    int CompareEntries(int rowA, int rowB, int column) const;
    void SwapEntries(int rowA, int rowB);
    QString ColumnText(int row, int column) const;
    std::vector<uint32_t> SortKeys(int column) const;

    int m_sortColumn = -1;   // the last ascending sort, -1 after a descending one
    std::string m_playingPath;
    CSourceFileEntryArray m_entries;
    QCollator m_collator;
    SSortState m_sort;
};
