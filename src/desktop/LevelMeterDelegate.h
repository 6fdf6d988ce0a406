#pragma once
// CLevelMeterDelegate: draws a channel's level as a bar on a dBFS scale from kMeterFloorDb
// to 0 dB, linear in dB: the RMS level as a solid bar, the peak as a lighter bar beyond it
// ending in a dark line, and ticks at 0, -6, -12, -24 and -48 dB. A cell without levels
// (NaN) shows the ticks only. CLevelScaleHeader writes the tick's numbers over the column
// with the same geometry (MeterBarRect, MeterX).
#include <QRect>
#include <QStyledItemDelegate>

constexpr double kMeterFloorDb = -60.0;
constexpr double kMeterTicksDb[] = {0.0, -6.0, -12.0, -24.0, -48.0};

// The bar's place inside a cell (or a header section) of the meter column.
QRect MeterBarRect(const QRect& cell);
// The x of a level in dB on the bar: its left edge at the floor (and below), its right
// edge at 0 dB (and above).
int MeterX(const QRect& bar, double db);

class CLevelMeterDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
