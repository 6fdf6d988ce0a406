/*
 * Decodes a clip into ready-to-draw images and steps through them on a timer. OpenFromBuffer fills
 * the frame list and sets the interval, Play chooses the range and starts the timer, and
 * AdvanceFrame moves the current index that paintEvent draws. Opening goes through Close first, so
 * frames of two clips never mix.
 */
#include "AnimateCtrl.h"

#include "DialogTable.h"
#include "Resources.h"

#include <QPainter>

CAnimateCtrl::CAnimateCtrl(uint32_t style, QWidget* parent) : QWidget(parent), m_style(style)
{
    connect(&m_timer, &QTimer::timeout, this, &CAnimateCtrl::AdvanceFrame);
}

int CAnimateCtrl::Open(int resourceId) { return OpenFromBuffer(LoadResClip(resourceId)); }

int CAnimateCtrl::OpenFromBuffer(const QByteArray& bytes)
{
    Close();
    CAviClip clip;
    if (!clip.LoadFromBuffer(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())))
        return 0;

    QList<QRgb> colours;
    for (uint32_t c : clip.GetPalette())
        colours.append(0xFF000000u | c);
    // Transparency goes by palette index: pixels with the first pixel's index vanish in each
    // frame, while another entry of equal colour stays opaque.
    if (m_style & StyleAnimTransparent)
        colours[clip.GetFrame(0)[0]] = qRgba(0, 0, 0, 0);
    const int w = clip.GetWidth(), h = clip.GetHeight();
    for (int i = 0; i < clip.GetFrameCount(); ++i) {
        // The row length w is passed because the indices are packed without the four-byte row
        // padding QImage otherwise assumes.
        QImage image(clip.GetFrame(i).data(), w, h, w, QImage::Format_Indexed8);
        image.setColorTable(colours);
        // A converted copy owns its pixels; the clip's buffers go away with it.
        m_frames.push_back(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    // A clip without a frame time plays at 15 frames a second.
    const uint32_t us = clip.GetMicroSecPerFrame();
    // Rounds to whole milliseconds, at least 1: 66667 gives 67, and 400 gives 0, raised to 1.
    m_timer.setInterval(us == 0 ? 66 : static_cast<int>(std::max<uint32_t>(1, (us + 500) / 1000)));
    if (!(m_style & StyleAnimCenter))
        resize(w, h);
    m_current = 0;
    update();
    if (m_style & StyleAnimAutoPlay)
        Play(0, -1, -1);
    return 1;
}

void CAnimateCtrl::Close()
{
    m_timer.stop();
    m_frames.clear();
    m_current = 0;
    update();
}

int CAnimateCtrl::Play(int from, int to, int repeat)
{
    const int last = GetFrameCount() - 1;
    if (to == -1 || to == 0xFFFF)
        to = last;
    if (m_frames.empty() || from < 0 || from > to || to > last)
        return 0;
    m_from = from;
    m_to = to;
    m_repeatsLeft = repeat < 0 ? -1 : std::max(repeat, 1);
    m_current = from;
    update();
    // A single frame needs no timer, and one left running by an earlier Play must stop.
    if (from == to)
        m_timer.stop();
    else
        m_timer.start();
    return 1;
}

int CAnimateCtrl::Stop()
{
    m_timer.stop();
    return IsOpen() ? 1 : 0;
}

void CAnimateCtrl::AdvanceFrame()
{
    if (m_frames.empty())
        return;
    // With frames 0 to 2 and repeat 2, the first end lowers the count to 1 and loops, the second
    // lowers it to 0 and stops on frame 2.
    if (m_current < m_to) {
        ++m_current;
    } else if (m_repeatsLeft == -1 || --m_repeatsLeft > 0) {
        m_current = m_from;
    } else {
        m_timer.stop();
        return;
    }
    update();
}

QImage CAnimateCtrl::GetFrameImage(int i) const
{
    if (i < 0 || i >= GetFrameCount())
        return QImage();
    return m_frames[static_cast<size_t>(i)];
}

void CAnimateCtrl::paintEvent(QPaintEvent*)
{
    if (m_frames.empty())
        return;
    const QImage& frame = m_frames[static_cast<size_t>(m_current)];
    QPoint at(0, 0);
    // A frame larger than the control gets a negative offset, so both sides are cropped.
    if (m_style & StyleAnimCenter)
        at = QPoint((width() - frame.width()) / 2, (height() - frame.height()) / 2);
    QPainter painter(this);
    painter.drawImage(at, frame);
}
