// The animation control: the program's two clips, decoded frames as drawn (transparent
// background, centred), and playback ranges with their repeat counts.
#include "AnimateCtrl.h"
#include "AviBytes.h"
#include "DialogTable.h"
#include "Resources.h"

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

using avibytes::MakeAvi;
using avibytes::SClipForm;

namespace {

QByteArray ToQByteArray(const avibytes::Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Two 2 x 2 uncompressed frames over a grey background (index 0, the top-left pixel).
QByteArray TwoFrameClip()
{
    SClipForm s;
    s.palette = {0xC0C0C0, 0xFF0000, 0x00FF00, 0x0000FF};
    s.frames = {{1, 0, 0, 0, 0, 2, 0, 0},   // bottom row: red, grey; top row: grey, green
                {3, 3, 0, 0, 0, 3, 0, 0}};
    return ToQByteArray(MakeAvi(s));
}

std::vector<int> Playback(CAnimateCtrl& clip, int ticks)
{
    std::vector<int> shown{clip.GetCurrentFrame()};
    for (int i = 0; i < ticks; ++i) {
        clip.AdvanceFrame();
        shown.push_back(clip.GetCurrentFrame());
    }
    return shown;
}

}   // namespace

TEST(AnimateCtrl, OpensTheProgramsClipsWithTheirSizesAndFrameTimes)
{
    struct SCase
    {
        int id;
        int frames;
        int side;
        int intervalMs;
    };
    const SCase cases[] = {{kTaskClipId, 6, 48, 200}, {kAboutClipId, 100, 100, 33}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.id);
        CAnimateCtrl clip(StyleAnimCenter | StyleAnimTransparent | StyleAnimAutoPlay);
        ASSERT_EQ(1, clip.Open(c.id));
        EXPECT_EQ(c.frames, clip.GetFrameCount());
        EXPECT_EQ(QSize(c.side, c.side), clip.GetFrameImage(0).size());
        EXPECT_EQ(c.intervalMs, clip.GetTimerInterval());
        EXPECT_TRUE(clip.IsPlaying());   // auto-play
        // Each frame moves something, and the clip's background is not drawn.
        for (int f = 0; f < c.frames; ++f) {
            const QImage frame = clip.GetFrameImage(f);
            EXPECT_EQ(0, qAlpha(frame.pixel(0, 0))) << f;
            EXPECT_NE(frame, clip.GetFrameImage((f + 1) % c.frames)) << f;
        }
    }
    CAnimateCtrl none(StyleAnimAutoPlay);
    EXPECT_EQ(0, none.Open(12345));
    EXPECT_FALSE(none.IsOpen());
    EXPECT_FALSE(none.IsPlaying());
}

// A parent with a green background shows through the clip's background, and the 2 x 2
// frame sits in the middle of the 10 x 10 control.
TEST(AnimateCtrl, DrawsDecodedFramesCentredOverTheParent)
{
    QWidget parent;
    parent.resize(10, 10);
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(0, 128, 0));
    parent.setPalette(palette);
    auto* clip = new CAnimateCtrl(StyleAnimCenter | StyleAnimTransparent, &parent);
    clip->setGeometry(0, 0, 10, 10);
    ASSERT_EQ(1, clip->OpenFromBuffer(TwoFrameClip()));
    EXPECT_FALSE(clip->IsPlaying());   // no auto-play

    struct SPixel
    {
        int frame;
        int x, y;
        QRgb colour;
    };
    const SPixel pixels[] = {
        {0, 4, 4, qRgb(0, 128, 0)},   // the clip's grey background: the parent's green
        {0, 5, 4, qRgb(0, 255, 0)},   // top row, right: green index 2
        {0, 4, 5, qRgb(255, 0, 0)},   // bottom row, left: red
        {0, 0, 0, qRgb(0, 128, 0)},   // outside the frame
        {1, 4, 4, qRgb(0, 128, 0)}, {1, 5, 5, qRgb(0, 0, 255)},
    };
    for (const SPixel& p : pixels) {
        SCOPED_TRACE(testing::Message() << p.frame << " " << p.x << "," << p.y);
        ASSERT_EQ(1, clip->Play(p.frame, p.frame, 1));
        const QImage shown = parent.grab().toImage();
        EXPECT_EQ(QColor(p.colour), QColor(shown.pixel(p.x, p.y)));
    }
}

TEST(AnimateCtrl, PlaysRangesWithRepeatCounts)
{
    CAnimateCtrl clip(StyleAnimCenter);
    ASSERT_EQ(1, clip.Open(kTaskClipId));
    struct SCase
    {
        int from, to, repeat, ticks;
        std::vector<int> shown;
        bool playingAfter;
    };
    const SCase cases[] = {
        {1, 3, 2, 6, {1, 2, 3, 1, 2, 3, 3}, false},       // twice, then stays on the last
        {0, -1, -1, 7, {0, 1, 2, 3, 4, 5, 0, 1}, true},   // the whole clip without end
        {4, 0xFFFF, 1, 3, {4, 5, 5, 5}, false},           // 0xFFFF: the last frame
        {2, 2, 1, 2, {2, 2, 2}, false},                   // one frame: shown, not played
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " x" << c.repeat);
        ASSERT_EQ(1, clip.Play(c.from, c.to, c.repeat));
        EXPECT_EQ(c.shown, Playback(clip, c.ticks));
        EXPECT_EQ(c.playingAfter, clip.IsPlaying());
    }
    clip.Play(0, -1, -1);
    clip.AdvanceFrame();
    EXPECT_EQ(1, clip.Stop());
    EXPECT_EQ(1, clip.GetCurrentFrame());   // stops where it stands
    for (auto [from, to] : {std::pair{3, 1}, {0, 6}, {-1, 2}}) {
        EXPECT_EQ(0, clip.Play(from, to, 1)) << from << ".." << to;
        EXPECT_EQ(1, clip.GetCurrentFrame());
    }
}
