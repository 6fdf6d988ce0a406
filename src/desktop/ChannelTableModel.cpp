/*
 * Holds one row per channel in parallel lists for names, checks and levels, and answers the view's
 * queries from them. The level list is either empty or as long as the name list, so a test for
 * emptiness is enough before it is indexed by row. Checks change through the view or through
 * direct calls, and both routes announce the change with dataChanged. Rows count from 0 inside,
 * while channel numbers given in or out count from 1.
 */
#include "ChannelTableModel.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

// headerData indexes this by section, so the order must follow EColumn, with one heading for each
// column before ColumnCount.
const char* const kHeadings[] = {"Channel", "Name", "Level (dBFS)", "Marks"};

}   // namespace

// The checks are sized from m_names, not from the moved-from parameter, so m_names must stay
// declared before m_checked. An empty chosen list checks every row.
CChannelTableModel::CChannelTableModel(std::vector<std::string> names, const std::vector<uint32_t>& chosen,
                                       QObject* parent) :
    QAbstractTableModel(parent), m_names(std::move(names)), m_checked(m_names.size(), chosen.empty()),
    m_noLevels(QStringLiteral("measuring"))
{
    // Of 4 channels with {2, 4} chosen, rows 1 and 3 become checked. Numbers outside the file are
    // ignored, so {9} alone leaves all 4 unchecked: it is not the empty list that means every
    // channel.
    for (uint32_t channel : chosen)
        if (channel >= 1 && channel <= m_checked.size())
            m_checked[channel - 1] = true;
}

void CChannelTableModel::SetLevels(const std::vector<SChannelLevel>& levels)
{
    m_levels = levels;
    // With 4 names, 3 levels are dropped to none and 6 are cut to 4.
    m_levels.resize(m_levels.size() < m_names.size() ? 0 : m_names.size());   // all of them or none
    if (!m_names.empty())
        emit dataChanged(index(0, LevelColumn), index(int(m_names.size()) - 1, MarksColumn));
}

void CChannelTableModel::SetNoLevelsText(const QString& text)
{
    // The text is kept even when levels are present, but the view is told only when it shows.
    m_noLevels = text;
    if (!m_names.empty() && m_levels.empty())
        emit dataChanged(index(0, LevelColumn), index(int(m_names.size()) - 1, LevelColumn));
}

std::vector<uint32_t> CChannelTableModel::GetChosen() const
{
    // When all of 4 channels are checked, this gives {1, 2, 3, 4}, not the empty list the
    // constructor takes for all.
    std::vector<uint32_t> chosen;
    for (size_t row = 0; row < m_checked.size(); ++row)
        if (m_checked[row])
            chosen.push_back(uint32_t(row + 1));
    return chosen;
}

void CChannelTableModel::ChooseAll(bool on)
{
    m_checked.assign(m_checked.size(), on);
    // Without channels the last row is -1, and ChangedChecks then announces nothing.
    ChangedChecks(0, int(m_checked.size()) - 1);
}

void CChannelTableModel::Toggle(int row)
{
    // A view without a current row passes -1, which changes nothing.
    if (row < 0 || size_t(row) >= m_checked.size())
        return;
    m_checked[size_t(row)] = !m_checked[size_t(row)];
    ChangedChecks(row, row);
}

void CChannelTableModel::ChangedChecks(int first, int last)
{
    if (first <= last)
        emit dataChanged(index(first, NumberColumn), index(last, NumberColumn), {Qt::CheckStateRole});
}

QString CChannelTableModel::DbText(double level)
{
    // Silence is caught before formatting, as its level in dB is infinite.
    const double db = LevelToDb(level);
    if (std::isinf(db))
        return QStringLiteral("-inf dB");
    return QString::asprintf("%.1f dB", db);
}

QString CChannelTableModel::MarksText(const SChannelLevel& level)
{
    QStringList marks;
    if (level.silent)
        marks << QStringLiteral("silent");
    // sameAs counts from 0 and is negative when there is no equal channel: 1 reads "same as 2".
    if (level.sameAs >= 0)
        marks << QStringLiteral("same as %1").arg(level.sameAs + 1);
    return marks.join(QStringLiteral(", "));
}

QString CChannelTableModel::MeterText(int channel, const std::string& name, const SChannelLevel* level,
                                      const QString& none)
{
    // The number is filled in before the name is joined on, so a name that itself holds "%1" stays
    // as it is.
    QString text = QStringLiteral("channel %1").arg(channel);
    if (!name.empty())
        text += QStringLiteral(", ") + QString::fromStdString(name);
    if (level == nullptr)
        return text + QStringLiteral(", ") + none;
    text += QStringLiteral(", peak ") + DbText(level->peak) + QStringLiteral(", RMS ") + DbText(level->rms);
    const QString marks = MarksText(*level);
    return marks.isEmpty() ? text : text + QStringLiteral(", ") + marks;
}

// The table is flat: only the root has rows and columns, so a valid parent reports 0.
int CChannelTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_names.size()); }

int CChannelTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant CChannelTableModel::data(const QModelIndex& index, int role) const
{
    // The cast turns a negative row into a huge number, so one comparison covers both ends.
    if (!index.isValid() || size_t(index.row()) >= m_names.size())
        return {};
    const int row = index.row();
    switch (index.column()) {
    case NumberColumn:
        if (role == Qt::DisplayRole)
            return QString::number(row + 1);
        if (role == Qt::CheckStateRole)
            return m_checked[size_t(row)] ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::AccessibleTextRole)
            return QStringLiteral("channel %1").arg(row + 1);
        return {};
    case NameColumn: return role == Qt::DisplayRole ? QString::fromStdString(m_names[size_t(row)]) : QVariant();
    case LevelColumn: return LevelData(row, role);
    case MarksColumn:
        if (role == Qt::DisplayRole && !m_levels.empty())
            return MarksText(m_levels[size_t(row)]);
        return {};
    default: return {};
    }
}

QVariant CChannelTableModel::LevelData(int row, int role) const
{
    // A null level stands for "not measured yet": the text then ends in m_noLevels and the number
    // roles give NaN.
    const SChannelLevel* level = m_levels.empty() ? nullptr : &m_levels[size_t(row)];
    switch (role) {
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole: return MeterText(row + 1, m_names[size_t(row)], level, m_noLevels);
    case kPeakDbRole: return level ? LevelToDb(level->peak) : std::numeric_limits<double>::quiet_NaN();
    case kRmsDbRole: return level ? LevelToDb(level->rms) : std::numeric_limits<double>::quiet_NaN();
    default: return {};
    }
}

bool CChannelTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != NumberColumn || size_t(index.row()) >= m_checked.size())
        return false;
    // Only a full check counts; a partly checked value clears the box.
    m_checked[size_t(index.row())] = value.toInt() == Qt::Checked;
    ChangedChecks(index.row(), index.row());
    return true;
}

Qt::ItemFlags CChannelTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == NumberColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant CChannelTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromLatin1(kHeadings[section]);
}
