#pragma once
// CChannelTableModel: the rows of the Channels view, one per channel of a file: its number
// with the check box that chooses it for the file's next run, its name (the iXML track
// name, else the speaker position of the channel mask), its level meter and its marks
// ("silent", "same as 2"). The levels arrive once measured (SetLevels); until then the
// meter is empty and says so.
//
// For screen readers, the meter cell reads as text: "channel 3, Boom, peak -6.2 dB, RMS
// -21.0 dB" (-inf dB for a silent channel), with the marks after it.
#include "ChannelLevels.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <vector>

class CChannelTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum EColumn
    {
        NumberColumn,
        NameColumn,
        LevelColumn,
        MarksColumn,
        ColumnCount
    };
    // The meter's levels in dBFS as doubles (NaN before they are measured).
    static constexpr int kPeakDbRole = Qt::UserRole + 1;
    static constexpr int kRmsDbRole = Qt::UserRole + 2;

    // names: one per channel (empty for a channel without one); chosen: the channels (from
    // 1) that start checked, empty for every one.
    CChannelTableModel(std::vector<std::string> names, const std::vector<uint32_t>& chosen, QObject* parent);

    void SetLevels(const std::vector<SChannelLevel>& levels);
    // What the meters say while there are no levels: "measuring" or "not measured".
    void SetNoLevelsText(const QString& text);
    // The checked channels, from 1, in order.
    std::vector<uint32_t> GetChosen() const;
    void ChooseAll(bool on);
    void Toggle(int row);

    // "channel 3, Boom, peak -6.2 dB, RMS -21.0 dB, silent": channel from 1.
    static QString MeterText(int channel, const std::string& name, const SChannelLevel* level, const QString& none);
    // "-6.2 dB"; "-inf dB" for silence.
    static QString DbText(double level);
    // "silent", "same as 2" (the lower channel from 1), both, or empty.
    static QString MarksText(const SChannelLevel& level);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVariant LevelData(int row, int role) const;
    void ChangedChecks(int first, int last);

    std::vector<std::string> m_names;
    std::vector<bool> m_checked;
    std::vector<SChannelLevel> m_levels;   // empty until measured
    QString m_noLevels;
};
