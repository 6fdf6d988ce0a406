#include "LevelScaleHeader.h"

#include "LevelMeterDelegate.h"

#include <QPainter>
#include <QStyleOptionHeader>

#include <algorithm>

CLevelScaleHeader::CLevelScaleHeader(int meterColumn, QWidget* parent) :
    QHeaderView(Qt::Horizontal, parent), m_meterColumn(meterColumn)
{}

// The meter column's section is drawn without its heading's words (they stay for screen
// readers), then its numbers over it, and the unit where they leave room, at the left.
void CLevelScaleHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The base leaves the painter as the style left it (its clip among the rest).
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex != m_meterColumn)
        return;
    const QRect bar = MeterBarRect(rect);
    painter->save();
    const QRect inside = rect.adjusted(2, 2, -2, -2);
    painter->setPen(palette().buttonText().color());
    const QFontMetrics metrics(font());
    for (double tick : kMeterTicksDb) {
        const QString text = QString::number(int(tick));
        const int width = metrics.horizontalAdvance(text);
        const int x = std::clamp(MeterX(bar, tick) - width / 2, inside.left(), inside.right() - width);
        painter->drawText(QRect(x, inside.top(), width, inside.height()), Qt::AlignCenter, text);
    }
    const QString unit = QStringLiteral("dBFS");
    const int unitRight = MeterX(bar, kMeterTicksDb[4]) - metrics.horizontalAdvance(QStringLiteral("-48"));
    if (unitRight - inside.left() >= metrics.horizontalAdvance(unit))
        painter->drawText(QRect(inside.left(), inside.top(), unitRight - inside.left(), inside.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, unit);
    painter->restore();
}

void CLevelScaleHeader::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (logicalIndex == m_meterColumn)
        option->text.clear();
}
