/*
 * Paints a level cell in layers: the style's empty item, a white ground, the RMS and peak fills,
 * the ticks and last the frame. The levels come from the model through two data roles, and
 * MeterBarRect and MeterX turn the cell and each dB value into pixels.
 */
#include "LevelMeterDelegate.h"

#include "ChannelTableModel.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The progress window's blue for the RMS level, a lighter one for the peak above it.
const QColor kRmsColour(64, 64, 255);
const QColor kPeakColour(160, 160, 255);
const QColor kPeakLineColour(0, 0, 128);
const QColor kTickColour(128, 128, 128);
// The room the header's numbers need at the bar's ends: half of "-48" either side.
constexpr int kSideMargin = 14;
constexpr int kVerticalMargin = 3;

}   // namespace

QRect MeterBarRect(const QRect& cell)
{
    return cell.adjusted(kSideMargin, kVerticalMargin, -kSideMargin, -kVerticalMargin);
}

int MeterX(const QRect& bar, double db)
{
    // With the floor at -60, -15 dB gives 45 / 60 = 0.75, so a bar 200 wide starting at x 10
    // returns 160. The clamp takes minus infinity to the left edge but lets NaN through, so
    // callers must filter that out first.
    const double ratio = std::clamp((db - kMeterFloorDb) / -kMeterFloorDb, 0.0, 1.0);
    return bar.left() + int(std::lround(ratio * bar.width()));
}

void CLevelMeterDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The invalid index keeps the base class from drawing the cell's text under the bar.
    QStyledItemDelegate::paint(painter, option, QModelIndex());   // the row's background and focus
    const QRect bar = MeterBarRect(option.rect);
    if (bar.width() < 2 || bar.height() < 2)
        return;
    painter->save();
    painter->fillRect(bar, Qt::white);
    const double peak = index.data(CChannelTableModel::kPeakDbRole).toDouble();
    const double rms = index.data(CChannelTableModel::kRmsDbRole).toDouble();
    if (!std::isnan(peak) && !std::isnan(rms)) {
        const int peakX = MeterX(bar, peak), rmsX = MeterX(bar, rms);
        painter->fillRect(QRect(bar.left(), bar.top(), rmsX - bar.left(), bar.height()), kRmsColour);
        if (peakX > rmsX)
            painter->fillRect(QRect(rmsX, bar.top(), peakX - rmsX, bar.height()), kPeakColour);
        if (peakX > bar.left())
            painter->fillRect(QRect(peakX - 2, bar.top(), 2, bar.height()), kPeakLineColour);
    }
    painter->setPen(kTickColour);
    for (double tick : kMeterTicksDb) {
        // At 0 dB MeterX returns left + width, one pixel past QRect's right().
        const int x = std::min(MeterX(bar, tick), bar.right());
        painter->drawLine(x, bar.top(), x, bar.top() + bar.height() / 4);
        painter->drawLine(x, bar.bottom() - bar.height() / 4, x, bar.bottom());
    }
    painter->setPen(Qt::black);
    // A one-pixel pen outlines one pixel more than the rectangle's size, hence the shrinking.
    painter->drawRect(bar.adjusted(0, 0, -1, -1));
    painter->restore();
}

QSize CLevelMeterDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize text = QStyledItemDelegate::sizeHint(option, index);
    return QSize(std::max(text.width(), 240), std::max(text.height(), option.fontMetrics.height() + 2 * kVerticalMargin));
}
