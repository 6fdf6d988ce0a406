#include "SourceFileList.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

struct SColumn
{
    const char* heading;
    int width;
};

const SColumn kColumns[] = {
    {"File Folder", 180},
    {"Filename", 200},
    {"WAV Format", 330},
    {"Nb Bytes", 70},
};

// The widths above were drawn for a dialog font whose average character is 6 pixels wide.
constexpr int kDesignedCharWidth = 6;

// The widest texts that the format and size columns must show whole: the summary of a
// 10-minute 16-bit stereo file, and a 100 MB file's size.
const char kWidestSummary[] = "16 Bits, 2 Channels, 44100 Hz, 26 460 000 Samples, Time 10:00.000";
const char kWidestSize[] = "105 840 044 ";

// The average character width as the dialogs measure it: the mean of the Latin letters.
int AverageCharWidth(const QFontMetrics& metrics)
{
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return std::max(1, static_cast<int>(std::lround(metrics.horizontalAdvance(letters) / 52.0)));
}

// A cell's text starts at its left edge, and its last pixel column is the grid line.
int WidthToShow(const QFont& font, const char* text)
{
    const double advance = QFontMetricsF(font).horizontalAdvance(QString::fromUtf8(text));
    return static_cast<int>(std::ceil(advance)) + 1;
}

constexpr int kFolderColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kFormatColumn = 2;
constexpr int kSizeColumn = 3;

template <class T>
int Order(const T& a, const T& b)
{
    if (a < b)
        return 1;
    return b < a ? 3 : 2;
}

}   // namespace

CSourceFileList::CSourceFileList()
{
    // The system's collation, case counting, punctuation sorting as symbols.
    m_collator.setCaseSensitivity(Qt::CaseSensitive);
    m_collator.setIgnorePunctuation(false);
    m_collator.setNumericMode(false);
}

CSourceFileList::~CSourceFileList() = default;

int CSourceFileList::InitControl()
{
    if (!CGridListCtrl::InitControl())
        return 0;
    const QFont font = viewport()->font();   // the font the cells are drawn in
    const int charWidth = AverageCharWidth(QFontMetrics(font));
    for (int column = 0; column < int(std::size(kColumns)); ++column) {
        int width = static_cast<int>(std::lround(double(kColumns[column].width) * charWidth / kDesignedCharWidth));
        if (column == kFormatColumn)
            width = std::max(width, WidthToShow(font, kWidestSummary));
        else if (column == kSizeColumn)
            width = std::max(width, WidthToShow(font, kWidestSize));
        InsertColumnAt(column, width, kColumns[column].heading);
    }
    return 1;
}

// ---- Rows ----

int CSourceFileList::AddFile(const std::string& path)
{
    m_entries.push_back(CSourceFileEntry::FromFile(path));
    if (InsertRow(GetItemCount()))
        return 1;
    // The list refused the row: drop the entry so that entry i stays row i.
    m_entries.pop_back();
    return 0;
}

void CSourceFileList::RemoveSelected()
{
    const int count = GetItemCount();
    int row = 0;
    while (row < count) {
        // A row past the current end is not selected, so the walk ends there.
        if (!IsSelected(row) || !DeleteRow(row)) {
            ++row;
            continue;
        }
        m_entries.erase(m_entries.begin() + row);   // the next row moved into this index
    }
}

CFilePath CSourceFileList::GetItemPath(int row) const
{
    if (row < 0 || size_t(row) >= m_entries.size())
        return CFilePath();
    return m_entries[size_t(row)].m_path;
}

CSourceFileEntry CSourceFileList::GetItemEntry(int row) const
{
    if (row < 0 || size_t(row) >= m_entries.size())
        return CSourceFileEntry();
    return m_entries[size_t(row)];
}

void CSourceFileList::SetItemChannels(int row, const std::vector<uint32_t>& channels, uint32_t count)
{
    if (HasEntry(row))
        m_entries[size_t(row)].ChooseChannels(channels, count);
}

std::vector<uint32_t> CSourceFileList::GetItemChannels(int row) const
{
    if (row < 0 || size_t(row) >= m_entries.size())
        return {};
    return m_entries[size_t(row)].m_channels;
}

bool CSourceFileList::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return CGridListCtrl::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int row = HitTestRow(help->pos());
    const std::string text = HasEntry(row) ? m_entries[size_t(row)].GetChoiceText() : std::string();
    if (text.empty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), QString::fromStdString(text), viewport());
    return true;
}

bool CSourceFileList::HasEntry(int row) const
{
    return row >= 0 && row < GetItemCount() && size_t(row) < m_entries.size();
}

// ---- Selection ----

int CSourceFileList::IsSelected(int row) { return HasEntry(row) ? m_entries[size_t(row)].m_selected : 0; }

int CSourceFileList::SetSelected(int row, int flag)
{
    if (!HasEntry(row))
        return 0;
    m_entries[size_t(row)].m_selected = flag;
    return CGridListCtrl::SetSelected(row, flag);
}

// ---- Sorting ----

QString CSourceFileList::ColumnText(int row, int column) const
{
    const CSourceFileEntry& entry = m_entries[size_t(row)];
    switch (column) {
    case kFolderColumn: return QString::fromStdString(entry.m_path.GetDirectory());
    case kNameColumn: return QString::fromStdString(entry.m_path.GetFileName());
    case kFormatColumn: return QString::fromStdString(entry.m_summary);
    case kSizeColumn: return QString::fromStdString(entry.GetSizeText());
    default: return QString();
    }
}

int CSourceFileList::CompareRows(int rowA, int rowB, int column)
{
    // Called n(n+1)/2 times by a sort: the sort's keys are read here, everything else lives
    // in CompareEntries so that this path stays a few instructions long.
    if (m_sort.active && column == m_sort.column) {
        const size_t count = m_sort.keys.size();
        if (size_t(rowA) >= count || size_t(rowB) >= count)
            return 0;
        return Order(m_sort.keys[size_t(rowA)], m_sort.keys[size_t(rowB)]);
    }
    return CompareEntries(rowA, rowB, column);
}

int CSourceFileList::CompareEntries(int rowA, int rowB, int column) const
{
    if (!HasEntry(rowA) || !HasEntry(rowB))
        return 0;
    switch (column) {
    case kFolderColumn:
    case kNameColumn:
    case kFormatColumn: return Order(m_collator.compare(ColumnText(rowA, column), ColumnText(rowB, column)), 0);
    case kSizeColumn: return Order(m_entries[size_t(rowA)].m_size, m_entries[size_t(rowB)].m_size);
    default: return 0;
    }
}

void CSourceFileList::SwapRows(int rowA, int rowB)
{
    if (m_sort.active) {   // SortByColumn moves the entries at the end
        const size_t count = m_sort.keys.size();
        if (size_t(rowA) < count && size_t(rowB) < count) {
            std::swap(m_sort.keys[size_t(rowA)], m_sort.keys[size_t(rowB)]);
            std::swap(m_sort.order[size_t(rowA)], m_sort.order[size_t(rowB)]);
        }
        return;
    }
    SwapEntries(rowA, rowB);
}

void CSourceFileList::SwapEntries(int rowA, int rowB)
{
    if (rowA == rowB || !HasEntry(rowA) || !HasEntry(rowB))
        return;
    std::swap(m_entries[size_t(rowA)], m_entries[size_t(rowB)]);
}

std::vector<uint32_t> CSourceFileList::SortKeys(int column) const
{
    // The exchange sort compares n(n+1)/2 pairs; collating texts each time would cost
    // seconds for thousands of files. One collation key per row and an O(n log n) ranking
    // give every pair the answer the collator would give.
    const size_t count = m_entries.size();
    std::vector<uint32_t> result(count);
    if (column == kSizeColumn) {
        for (size_t row = 0; row < count; ++row)
            result[row] = m_entries[row].m_size;
        return result;
    }
    std::vector<QCollatorSortKey> keys;
    keys.reserve(count);
    for (size_t row = 0; row < count; ++row)
        keys.push_back(m_collator.sortKey(ColumnText(int(row), column)));
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&keys](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    uint32_t rank = 0;
    for (size_t k = 0; k < count; ++k) {
        if (k > 0 && keys[size_t(order[k - 1])].compare(keys[size_t(order[k])]) != 0)
            ++rank;
        result[size_t(order[k])] = rank;
    }
    return result;
}

void CSourceFileList::SortByColumn(int column)
{
    const int ascending = column != m_sortColumn ? 1 : 0;
    m_sortColumn = ascending ? column : -1;

    // A column the list has no key for compares every pair equal: there is nothing to order
    // by, and the rows keep their order in either direction (the exchange sort would turn
    // them round when descending).
    if (column < kFolderColumn || column > kSizeColumn)
        return;
    m_sort.active = true;
    m_sort.column = column;
    m_sort.keys = SortKeys(column);
    m_sort.order.resize(m_entries.size());
    std::iota(m_sort.order.begin(), m_sort.order.end(), 0);
    // The exchange sort swaps keys and entry numbers; the entries move here, at once.
    SortRows(column, ascending);
    CSourceFileEntryArray sorted;
    sorted.reserve(m_entries.size());
    for (int entry : m_sort.order)
        sorted.push_back(std::move(m_entries[size_t(entry)]));
    m_entries.swap(sorted);
    m_sort = SSortState();
}

// ---- Drawing ----

void CSourceFileList::SetPlayingPath(const std::string& path)
{
    if (path == m_playingPath)
        return;
    m_playingPath = path;
    viewport()->update();
}

void CSourceFileList::DrawCell(QPainter& dc, const QRect& cell, int row, int column)
{
    if (!HasEntry(row))
        return;
    const QFont font = dc.font();
    if (!m_playingPath.empty() && m_entries[size_t(row)].m_path.m_strPath == m_playingPath) {
        QFont bold = font;
        bold.setBold(true);
        dc.setFont(bold);
    }
    // Folders lose their middle, the other texts their end; the size keeps its trailing
    // blank off the right edge.
    switch (column) {
    case kFolderColumn: DrawCellText(dc, cell, ColumnText(row, column), Qt::AlignLeft, Qt::ElideMiddle); break;
    case kNameColumn:
    case kFormatColumn: DrawCellText(dc, cell, ColumnText(row, column), Qt::AlignLeft, Qt::ElideRight); break;
    case kSizeColumn: DrawCellText(dc, cell, ColumnText(row, column), Qt::AlignRight, Qt::ElideRight); break;
    default: break;
    }
    dc.setFont(font);
}

QString CSourceFileList::GetCellText(int row, int column) const
{
    if (!HasEntry(row))
        return QString();
    return ColumnText(row, column).trimmed();
}

// ---- Keys ----

void CSourceFileList::OnKeyDown(QKeyEvent* event)
{
    if (IsMainZeroKey(event)) {
        SelectNone();
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Insert: emit AddCommandRequested(); break;
    case Qt::Key_Delete: RemoveSelected(); break;
    case Qt::Key_A:
        SelectAll();
        event->accept();
        return;
    case Qt::Key_I:
        InvertSelection();
        event->accept();
        return;
    default: break;
    }
    CGridListCtrl::OnKeyDown(event);
    if (event->key() == Qt::Key_Insert || event->key() == Qt::Key_Delete)
        event->accept();
}
