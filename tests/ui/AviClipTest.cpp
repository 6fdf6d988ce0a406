// The AVI clip reader: both frame encodings, delta frames, clipping, and untrusted bytes.
#include "AviBytes.h"
#include "AviClip.h"

#include <gtest/gtest.h>

using avibytes::Bytes;
using avibytes::MakeAvi;
using avibytes::SClipForm;

namespace {

int Load(CAviClip& clip, const Bytes& bytes) { return clip.LoadFromBuffer(bytes.data(), bytes.size()); }

// 4 x 3 RLE8: a key frame built from every kind of pair, then a delta frame that moves the
// pen and changes one pixel, then an empty chunk (a dropped frame).
SClipForm RleClip()
{
    SClipForm s;
    s.width = 4;
    s.height = 3;
    s.compression = 1;
    s.frames = {
        {4, 1, 0, 0,                     // bottom row: a run of four 1s, end of line
         0, 3, 2, 3, 2, 0, 1, 1, 0, 0,   // middle row: three absolute pixels (padded), a run
         0, 2, 2, 0, 2, 3, 0, 1},        // top row: move right by 2, a run of two 3s, end
        {0, 2, 1, 1, 1, 0, 0, 1},        // move to (1, middle row), one 0, end
        {},
    };
    return s;
}

}   // namespace

TEST(AviClip, DecodesUncompressedRowsWithPaddingInBothRowOrders)
{
    SClipForm s;
    s.width = 3;
    s.height = 2;
    s.frames = {{1, 2, 3, 9, 0, 1, 2, 9}};   // bottom row first, each padded to 4 bytes
    CAviClip clip;
    ASSERT_EQ(1, Load(clip, MakeAvi(s)));
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 1, 2, 3}), clip.GetFrame(0));
    EXPECT_EQ(100000u, clip.GetMicroSecPerFrame());
    EXPECT_EQ(0xFF0000u, clip.GetPalette()[1]);
    EXPECT_EQ(0x0000FFu, clip.GetPalette()[3]);
    EXPECT_EQ(0u, clip.GetPalette()[200]);   // entries the clip does not define

    s.height = -2;   // rows from the top
    ASSERT_EQ(1, Load(clip, MakeAvi(s)));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 0, 1, 2}), clip.GetFrame(0));
}

TEST(AviClip, DecodesRle8KeyDeltaAndDroppedFrames)
{
    CAviClip clip;
    ASSERT_EQ(1, Load(clip, MakeAvi(RleClip())));
    ASSERT_EQ(3, clip.GetFrameCount());
    EXPECT_EQ(4, clip.GetWidth());
    EXPECT_EQ(3, clip.GetHeight());
    const std::vector<uint8_t> key = {0, 0, 3, 3, 2, 3, 2, 1, 1, 1, 1, 1};
    const std::vector<uint8_t> delta = {0, 0, 3, 3, 2, 0, 2, 1, 1, 1, 1, 1};
    EXPECT_EQ(key, clip.GetFrame(0));
    EXPECT_EQ(delta, clip.GetFrame(1));
    EXPECT_EQ(delta, clip.GetFrame(2));
}

TEST(AviClip, Rle8DropsPixelsOutsideThePicture)
{
    SClipForm s;
    s.compression = 1;
    s.frames = {{255, 1, 0, 0,        // a run far past the row's end
                 2, 2, 0, 2, 9, 0,    // top row, then a move past its end
                 5, 3, 0, 250, 1}};   // pixels there are dropped; an absolute run cut short
    CAviClip clip;
    ASSERT_EQ(1, Load(clip, MakeAvi(s)));
    EXPECT_EQ((std::vector<uint8_t>{2, 2, 1, 1}), clip.GetFrame(0));
}

TEST(AviClip, RefusesWhatItCannotPlay)
{
    struct SCase
    {
        const char* what;
        void (*change)(SClipForm&);
    };
    const SCase cases[] = {
        {"24 bits per pixel", [](SClipForm& s) { s.bitCount = 24; }},
        {"unknown compression", [](SClipForm& s) { s.compression = 2; }},
        {"no width", [](SClipForm& s) { s.width = 0; }},
        {"too wide", [](SClipForm& s) { s.width = CAviClip::kMaxSide + 1; }},
        {"too tall upside down", [](SClipForm& s) { s.height = -(CAviClip::kMaxSide + 1); }},
        {"RLE stored from the top", [](SClipForm& s) { s.compression = 1, s.height = -2; }},
        {"an audio stream only", [](SClipForm& s) { s.streamType = "auds"; }},
        {"no frames", [](SClipForm& s) { s.frames.clear(); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SClipForm s;
        s.frames = {{1, 2, 0, 0, 3, 0, 0, 0}};
        c.change(s);
        CAviClip clip;
        EXPECT_EQ(0, Load(clip, MakeAvi(s)));
        EXPECT_EQ(0, clip.GetFrameCount());
    }
    CAviClip clip;
    Bytes notRiff = MakeAvi(RleClip());
    notRiff[0] = 'X';
    EXPECT_EQ(0, Load(clip, notRiff));
    EXPECT_EQ(0, clip.LoadFromBuffer(nullptr, 0));
}

// Every prefix of a clip is read without a fault and never yields more frames than the
// whole; size fields that claim more than there is are cut at the end of the bytes.
TEST(AviClip, SurvivesTruncationAndOverstatedSizes)
{
    const Bytes whole = MakeAvi(RleClip());
    CAviClip clip;
    for (size_t n = 0; n < whole.size(); ++n) {
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        Load(clip, part);
        EXPECT_LE(clip.GetFrameCount(), 3) << n;
    }
    Bytes overstated = whole;
    avibytes::Set32(overstated, 4, 0xFFFFFFFF);   // the RIFF size
    for (size_t at = overstated.size() - 8; at >= 12; --at)
        if (std::equal(overstated.begin() + at, overstated.begin() + at + 4, "00dc")) {
            avibytes::Set32(overstated, at + 4, 0xFFFFFFFF);   // the last frame's size
            break;
        }
    ASSERT_EQ(1, Load(clip, overstated));
    EXPECT_EQ(3, clip.GetFrameCount());
}

// Empty chunks of a huge picture cost nothing to store but a whole frame each to decode:
// the reader stops at its pixel budget instead of allocating without bound.
TEST(AviClip, StopsAtItsPixelBudget)
{
    SClipForm s;
    s.width = s.height = CAviClip::kMaxSide;
    s.compression = 1;
    s.frames.assign(6, Bytes{});
    CAviClip clip;
    ASSERT_EQ(1, Load(clip, MakeAvi(s)));
    EXPECT_EQ(int(CAviClip::kMaxTotalPixels / (size_t(s.width) * size_t(s.height))), clip.GetFrameCount());
}
