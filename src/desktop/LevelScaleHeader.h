#pragma once
// CLevelScaleHeader: the Channels view's column headings, with the meter column's heading
// replaced by the dB numbers of the meters' ticks, each over its tick.
#include <QHeaderView>

class CLevelScaleHeader : public QHeaderView
{
    Q_OBJECT

public:
    // meterColumn: the logical index of the meter column.
    CLevelScaleHeader(int meterColumn, QWidget* parent);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;

private:
    int m_meterColumn;
};
