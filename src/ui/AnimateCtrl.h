#pragma once
// CAnimateCtrl: a small control that plays an AVI clip of 8-bit frames (see CAviClip),
// taken from the program's resources or from bytes in memory.
//
// Style flags (EControlStyle of DialogTable.h):
//   StyleAnimCenter      the frame is centred in the control; without it the control takes
//                        the clip's size when a clip is opened
//   StyleAnimTransparent the clip's background (the colour of the first frame's top-left
//                        pixel) is not drawn, so the parent's background shows through
//   StyleAnimAutoPlay    opening a clip plays it at once, looping without end
// Frames advance on a timer of the clip's frame time; AdvanceFrame is that timer's step.
#include "AviClip.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <vector>

class CAnimateCtrl : public QWidget
{
    Q_OBJECT

public:
    explicit CAnimateCtrl(uint32_t style, QWidget* parent = nullptr);

    // Opens the clip of that resource number (LoadResClip) or those bytes; the clip that
    // was open is closed first. Returns 1 on success, 0 when the clip cannot be read (the
    // control is then empty).
    int Open(int resourceId);
    int OpenFromBuffer(const QByteArray& bytes);
    // Stops and drops the clip; the control draws nothing.
    void Close();

    // Plays frames from..to (to = -1 or 0xFFFF: the last frame) repeat times (-1: without
    // end; 0 or less otherwise: once), then stays on frame to. from == to shows that frame.
    // Returns 1, or 0 without a clip or with frames out of range (nothing changes).
    int Play(int from, int to, int repeat);
    // Stops on the frame shown. Returns 1 when a clip is open.
    int Stop();

    bool IsOpen() const { return !m_frames.empty(); }
    bool IsPlaying() const { return m_timer.isActive(); }
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
    int GetCurrentFrame() const { return m_current; }
    int GetTimerInterval() const { return m_timer.interval(); }
    // Frame i as drawn (transparent pixels with alpha 0), or a null image.
    QImage GetFrameImage(int i) const;

    // One step of playback: the next frame, or the next loop, or the end.
    void AdvanceFrame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t m_style;
    std::vector<QImage> m_frames;
    QTimer m_timer;
    int m_current = 0;
    int m_from = 0;
    int m_to = 0;
    int m_repeatsLeft = 0;   // -1: without end
};
