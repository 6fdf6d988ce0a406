/*
 * Keeps a ratio as a whole number of steps in the QProgressBar's value, and both the percentage
 * text and the painted split are worked out from that stored value, so they agree with each other.
 */
#include "MeasureProgressBar.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QColor kBarColour(64, 64, 255);
constexpr int kSteps = 10000;

}   // namespace

CMeasureProgressBar::CMeasureProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, kSteps);
    setValue(0);
    setMinimumHeight(fontMetrics().height() + 6);
}

void CMeasureProgressBar::SetRatio(double ratio)
{
    // Out-of-range ratios are clamped, and one step is 0.01 %, the last digit text() shows:
    // 0.42371 becomes 4237, shown as "42.37 %".
    setValue(int(std::lround(std::clamp(ratio, 0.0, 1.0) * kSteps)));
}

double CMeasureProgressBar::GetRatio() const { return double(value() - minimum()) / double(maximum() - minimum()); }

QString CMeasureProgressBar::text() const { return QString::asprintf("%.2f %%", GetRatio() * 100.0); }

void CMeasureProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame = rect();
    painter.setPen(Qt::black);
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    const QRect bar = frame.adjusted(1, 1, -1, -1);
    const int split = bar.left() + int(std::lround(bar.width() * GetRatio()));
    painter.fillRect(QRect(bar.left(), bar.top(), split - bar.left(), bar.height()), kBarColour);
    // QRect::right() is the last column inside, hence the + 1: with bar columns 1 to 200 at 0.25,
    // split is 51, blue takes 50 columns and white 150.
    painter.fillRect(QRect(split, bar.top(), bar.right() + 1 - split, bar.height()), Qt::white);
    painter.drawText(bar, Qt::AlignCenter | Qt::TextSingleLine, text());
}
