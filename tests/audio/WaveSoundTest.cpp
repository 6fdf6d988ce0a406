/*
 * Checks that CWaveSound writes WAV files byte for byte and reads them back, including malformed,
 * truncated and oversized ones. The saving tests fill channels with AddChannel, run Save and
 * compare the result with bytes spelled out through Header, Cat and SPiece. The loading tests
 * build a file in memory, change single bytes of it where needed, pass it through Load, then look
 * at the return value, the load error and the decoded Samples. Doubles are compared exactly, so
 * expected values must be computed with the same scale as the reader uses. The last tests go
 * through real files in a temporary folder.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "WavBytes.h"
#include "WaveSound.h"

namespace {

// Bytes written piece by piece, to spell out an expected file.
struct SPiece
{
    // Takes the characters without the closing zero, so a text that ends in a zero in the file
    // needs an explicit {0} piece after it. The constructors are implicit on purpose of use: a Cat
    // list can mix tags, raw bytes and numbers.
    SPiece(const char* text) : bytes(text, text + std::char_traits<char>::length(text)) {}
    // In braces this constructor wins over the others, so {0} is one zero byte and not a null text
    // pointer.
    SPiece(std::initializer_list<uint8_t> raw) : bytes(raw) {}
    SPiece(const Bytes& raw) : bytes(raw) {}
    // Low byte first, whatever the byte order of the machine: 36 becomes 24 00 00 00 in hex.
    static SPiece U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
    static SPiece U16(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
    Bytes bytes;
};

// Joins the pieces with nothing between them; padding and sizes are the caller's to spell out.
Bytes Cat(std::initializer_list<SPiece> pieces)
{
    Bytes out;
    for (const SPiece& p : pieces)
        out.insert(out.end(), p.bytes.begin(), p.bytes.end());
    return out;
}

// The 44 bytes before the samples. Both sizes come from the caller, so a test states them
// independently of the payload it adds. riffSize counts everything after the first 8 bytes, and
// dataSize leaves out a pad byte. The tag is 1 for every width, 32 bits included.
Bytes Header(uint32_t riffSize, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataSize)
{
    // Bytes per frame: 2 channels of 16 bits give 4, and at 44100 Hz a byte rate of 176400.
    const uint16_t blockAlign = uint16_t(channels * bits / 8);
    return Cat({"RIFF", SPiece::U32(riffSize), "WAVE", "fmt ", SPiece::U32(16), SPiece::U16(1), SPiece::U16(channels),
                SPiece::U32(rate), SPiece::U32(rate * blockAlign), SPiece::U16(blockAlign), SPiece::U16(bits), "data",
                SPiece::U32(dataSize)});
}

// Must return void because it uses ASSERT macros. A failed one leaves only this helper; the
// calling test goes on.
void AddChannel(CWaveSound& sound, std::vector<double> samples)
{
    CSampleChannel* c = sound.AddChannel();
    ASSERT_NE(nullptr, c);
    // An empty list leaves the new channel unsized, which is how the test of a sound without
    // samples gets its channel.
    if (!samples.empty()) {
        ASSERT_EQ(1, c->Resize(uint32_t(samples.size()), 0));
        std::copy(samples.begin(), samples.end(), c->GetSamples());
    }
}

struct STexts
{
    // Same order as the text arguments of SaveToBuffer; tests fill it by position, so reordering
    // the fields would silently swap texts.
    std::string icop, icrd, ieng, isft, fact;
};

// The rate is fixed at 44100, which is why the expected headers of the saving tests carry that
// number. EXPECT is used since ASSERT cannot stand in a function that returns a value; after a
// failed save the buffer is still returned and compared.
Bytes Save(const CWaveSound& s, int start, int frames, int bits, int first, int count, const STexts& t = {})
{
    CByteBuffer b;
    EXPECT_EQ(1, s.SaveToBuffer(&b, start, frames, bits, 44100, first, count, t.icop, t.icrd, t.ieng, t.isft, t.fact));
    return FromBuffer(b);
}

// A missing channel and one without a sample array both give an empty vector, so a comparison
// fails cleanly instead of reading through a null pointer.
std::vector<double> Samples(const CWaveSound& s, int channel)
{
    const CSampleChannel* c = s.GetChannel(channel);
    if (c == nullptr || c->GetSamples() == nullptr)
        return {};
    return std::vector<double>(c->GetSamples(), c->GetSamples() + c->GetCount());
}

int Load(CWaveSound& sound, const Bytes& bytes)
{
    CByteBuffer b;
    ToBuffer(bytes, b);
    return sound.LoadFromBuffer(&b);
}

// Two's complement, low byte first: -16384 is 0xC000 and gives 00 C0. The cast to uint16_t comes
// before the shift so that a negative value yields its plain high byte.
Bytes Le16(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(uint16_t(v) >> 8));
    }
    return out;
}

// 1/32767, the step of a 16-bit sample. 32767 therefore reads as 1.0 and -32768 as slightly less
// than -1.0.
constexpr double k16 = 3.051850947599719e-05;

}   // namespace

// ---- Writing: exact bytes ---------------------------------------------------------------

TEST(WaveSoundSave, ThreeFramesOfMonoWithTwoTexts)
{
    CWaveSound s;
    AddChannel(s, {0.0, 1.0, -0.5});
    // The LIST size 36 is 4 for "INFO", 12 for ICRD (8 of header, "abc" and a zero) and 20 for
    // "fact" (8 of header, 10 characters and two zeros). The whole is 44 + 6 + 8 + 36 = 94 bytes,
    // hence 86 in the header. Empty texts leave no chunk at all.
    const Bytes expected = Cat({Header(86, 1, 44100, 16, 6),
                                {0x00, 0x00, 0xFF, 0x7F, 0x00, 0xC0},
                                "LIST",
                                SPiece::U32(36),
                                "INFO",
                                "ICRD",
                                SPiece::U32(4),
                                "abc",
                                {0},
                                "fact",
                                SPiece::U32(12),
                                "Dsplit_V10",
                                {0, 0}});
    ASSERT_EQ(94u, expected.size());
    EXPECT_EQ(expected, Save(s, 0, 3, 16, 0, 1, {"", "abc", "", "", "Dsplit_V10"}));
}

TEST(WaveSoundSave, OddDataGetsAPadByteAndTextsArePaddedToFour)
{
    CWaveSound s;
    AddChannel(s, {0.0, 1.0, -1.0});
    // 8-bit samples are unsigned around 128 with a step of 1/127, so -1.0 is 1 and not 0. Three
    // bytes of data need one pad byte, which counts in the RIFF size (36 + 4 + 12 = 52) but not in
    // the data size of 3. The LIST chunk is written even when all texts are empty.
    EXPECT_EQ(Cat({Header(52, 1, 44100, 8, 3), {128, 255, 1}, {0}, "LIST", SPiece::U32(4), "INFO"}),
              Save(s, 0, 3, 8, 0, 1));

    const Bytes withTexts = Save(s, 0, 3, 8, 0, 1, {"abcd", "", "abcde", "x", ""});
    // Each text chunk states its padded size: "abcde" takes 8, "x" takes 4, and "abcd" fills its 4
    // exactly, with no closing zero.
    EXPECT_EQ(Cat({Header(44 + 4 + 4 + 12 + 16 + 12, 1, 44100, 8, 3),
                   {128, 255, 1},
                   {0},
                   "LIST",
                   SPiece::U32(4 + 12 + 16 + 12),
                   "INFO",
                   "ICOP",
                   SPiece::U32(4),
                   "abcd",
                   "IENG",
                   SPiece::U32(8),
                   "abcde",
                   {0, 0, 0},
                   "ISFT",
                   SPiece::U32(4),
                   "x",
                   {0, 0, 0}}),
              withTexts);
}

TEST(WaveSoundSave, StereoInterleavesAndFloatsKeepTheIntegerScale)
{
    CWaveSound s;
    AddChannel(s, {0.5, -0.5});
    AddChannel(s, {1.0, 0.0});
    // 0.5 * 32767 is 16383.5, which is rounded away from zero to 16384; the negative half goes to
    // -16384. The frames alternate: first channel, second channel, then the next frame.
    EXPECT_EQ(
        Cat({Header(44 + 8 + 4, 2, 44100, 16, 8), Le16({16384, 32767, -16384, 0}), "LIST", SPiece::U32(4), "INFO"}),
        Save(s, 0, 2, 16, 0, 2));
    const Bytes floats = Save(s, 1, 1, 32, 0, 2);   // frame 1 only, tag 1 even for 32 bits
    ASSERT_EQ(44u + 8 + 12, floats.size());
    EXPECT_EQ(Header(44 + 8 + 4, 2, 44100, 32, 8), Bytes(floats.begin(), floats.begin() + 44));
    // The float is -0.5 * 32767, neither rounded nor brought back to a full scale of one.
    EXPECT_EQ(-16383.5f,
              std::bit_cast<float>(uint32_t(floats[44] | floats[45] << 8 | floats[46] << 16 | floats[47] << 24)));
}

TEST(WaveSoundSave, ChannelRunAndFramesAreClipped)
{
    CWaveSound s;
    AddChannel(s, {0.25, 0.5, 0.75});
    AddChannel(s, {-0.25});   // shorter: its missing positions are zero
    // Cuts off the 44-byte header and the 12 bytes of an empty LIST chunk. This holds only for
    // 16-bit saves without texts, where the data never needs a pad byte.
    const auto data = [](const Bytes& file) { return Bytes(file.begin() + 44, file.end() - 12); };
    struct SCase
    {
        const char* what;
        int start, frames, first, count;
        Bytes samples;
    };
    // The length to write comes from the longest of the chosen channels, not from the first or the
    // shortest. With channels 0 and 1 from frame 1, two frames remain and the second channel
    // contributes zeros: 16384, 0, 24575, 0.
    const SCase cases[] = {
        {"first channel past the end writes the last one", 0, 1, 5, 1, Le16({-8192})},
        {"a count past the end writes every channel from first", 0, 1, 0, 5, Le16({8192, -8192})},
        {"a negative first channel starts at 0", 0, 1, -3, 1, Le16({8192})},
        {"frames past what remains write what remains", 1, 99, 0, 1, Le16({16384, 24575})},
        {"a short channel leaves zeros", 1, 2, 0, 2, Le16({16384, 0, 24575, 0})},
        {"a negative frame count writes everything left", 2, -1, 0, 1, Le16({24575})},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.samples, data(Save(s, c.start, c.frames, 16, c.first, c.count)));
    }
}

TEST(WaveSoundSave, Failures)
{
    CWaveSound none;
    CByteBuffer b;
    EXPECT_EQ(0, none.SaveToBuffer(&b, 0, 1, 16, 44100, 0, 1, "", "", "", "", ""));   // no channels
    CWaveSound s;
    AddChannel(s, {0.1, 0.2});
    struct SCase
    {
        const char* what;
        int start, frames, bits, count;
    };
    // Zero frames are refused, while a negative count means everything left. The longest channel
    // has 2 frames, so a start of 2 leaves nothing to write. 24 bits can be loaded but not saved.
    const SCase cases[] = {
        {"start at the longest length", 2, 1, 16, 1},
        {"negative start", -1, 1, 16, 1},
        {"no frames", 0, 0, 16, 1},
        {"24 bits", 0, 1, 24, 1},
        {"no channels asked", 0, 1, 16, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(0, s.SaveToBuffer(&b, c.start, c.frames, c.bits, 44100, 0, c.count, "", "", "", "", ""));
    }
    EXPECT_EQ(0, s.SaveToBuffer(nullptr, 0, 1, 16, 44100, 0, 1, "", "", "", "", ""));
    // A channel exists here but holds no samples, a different case from a sound without channels.
    CWaveSound empty;
    AddChannel(empty, {});
    EXPECT_EQ(0, empty.SaveToBuffer(&b, 0, 1, 16, 44100, 0, 1, "", "", "", "", ""));
}

TEST(WaveSoundSave, AReusedBufferGivesTheSameBytesAsAFreshOne)
{
    CWaveSound s;
    AddChannel(s, {0.5, 0.5, 0.5});
    AddChannel(s, {0.5});
    const Bytes fresh = Save(s, 0, 3, 16, 0, 2, {"a", "", "", "", ""});
    CByteBuffer used;
    // The buffer starts out longer than the 80-byte result and full of 0xEE. Old bytes would show
    // up in whatever the writer skips: the two missing frames of the second channel, the zeros
    // after "a", or a tail left when the size is not reduced.
    ASSERT_EQ(1, used.SetSizeFill(1000, 0xEE));
    ASSERT_EQ(1, s.SaveToBuffer(&used, 0, 3, 16, 44100, 0, 2, "a", "", "", "", ""));
    EXPECT_EQ(fresh, FromBuffer(used));
}

// ---- Reading ------------------------------------------------------------------------------

TEST(WaveSoundLoad, StereoSixteenBits)
{
    CWaveSound s;
    SWavHeader h;
    h.rate = 48000;
    // The default header is 16-bit stereo, so six values make three frames, and each channel takes
    // every second value.
    ASSERT_EQ(1, Load(s, MakeWav(h, Le16({1, -1, 32767, -32768, 0, 3}))));
    EXPECT_EQ(48000.0, s.SampleRate);
    ASSERT_EQ(2, s.GetChannelCount());
    EXPECT_EQ((std::vector<double>{k16, 32767 * k16, 0.0}), Samples(s, 0));
    EXPECT_EQ((std::vector<double>{-k16, -32768 * k16, 3 * k16}), Samples(s, 1));
}

TEST(WaveSoundLoad, HeaderVariants)
{
    using enum EWavError;
    // The braces for h give channels, rate, bits, block align, format tag and size of the format
    // chunk, in that order.
    struct SCase
    {
        const char* what;
        SWavHeader h;
        Bytes payload;
        EWavError error;
        int channels;
        uint32_t frames;
    };
    // Zero channels is a success that leaves the sound empty, and it is decided before the bit
    // width is judged. NoFrames, in contrast, is a failure that leaves one channel behind, so the
    // channel count does not tell success from failure. The number of frames is the payload
    // divided by the block align, rounded down: 6 bytes at 4 per frame give 1.
    const SCase cases[] = {
        {"an 18-byte format chunk", {1, 8000, 16, 2, 1, 18}, Le16({5, 6}), None, 1, 2},
        {"8-bit stereo", {2, 8000, 8, 2, 1, 16}, {128, 255, 1, 128}, None, 2, 2},
        {"a partial frame is ignored", {2, 8000, 16, 4, 1, 16}, Le16({1, 2, 3}), None, 2, 1},
        {"0 channels", {0, 8000, 16, 4, 1, 16}, Le16({1, 2}), None, 0, 0},
        {"0 channels whatever the bits", {0, 8000, 12, 4, 1, 16}, Le16({1, 2}), None, 0, 0},
        {"24 bits", {1, 8000, 24, 3, 1, 16}, {1, 2, 3}, None, 1, 1},
        {"24 bits with a tag other than PCM", {1, 8000, 24, 3, 2, 16}, {1, 2, 3}, Unsupported, 0, 0},
        {"12 bits in 2 bytes", {1, 8000, 12, 2, 1, 16}, {1, 2, 3}, None, 1, 1},
        {"12 bits with a block align of 3", {1, 8000, 12, 3, 1, 16}, {1, 2, 3}, BadBlockAlign, 0, 0},
        {"12 bits with a tag other than PCM", {1, 8000, 12, 2, 3, 16}, {1, 2, 3}, Unsupported, 0, 0},
        {"65 bits", {1, 8000, 65, 9, 1, 16}, Bytes(9, 0), Unsupported, 0, 0},
        {"block align 0", {1, 8000, 16, 0, 1, 16}, Le16({1}), Unsupported, 0, 0},
        {"less than one frame", {2, 8000, 16, 4, 1, 16}, Le16({1}), NoFrames, 1, 0},
        {"a block align narrower than the frame", {2, 8000, 16, 2, 1, 16}, Le16({1, 2, 3, 4}), BadBlockAlign, 0, 0},
        {"a wider block align reads fewer frames", {1, 8000, 16, 4, 1, 16}, Le16({1, 2, 3, 4}), None, 1, 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CWaveSound s;
        EXPECT_EQ(c.error == None ? 1 : 0, Load(s, MakeWav(c.h, c.payload)));
        EXPECT_EQ(c.error, s.GetLoadError());
        EXPECT_EQ(c.channels, s.GetChannelCount());
        if (c.error == None) {
            // Without channels the rate in the file is not taken over, and the default of 44100
            // stays.
            EXPECT_EQ(c.channels > 0 ? 8000.0 : 44100.0, s.SampleRate);
            if (c.channels > 0) {
                // The last channel is checked, since it would be the one left short.
                EXPECT_EQ(c.frames, s.GetChannel(c.channels - 1)->GetCount());
            }
        }
    }
    CWaveSound eight;
    ASSERT_EQ(1, Load(eight, MakeWav({2, 8000, 8, 2, 1, 16}, {128, 255, 1, 128})));
    // Channel 0 holds bytes 0 and 2 of the payload: 128 is zero and 1 is (1 - 128) / 127 = -1.0.
    EXPECT_EQ((std::vector<double>{0.0, -1.0}), Samples(eight, 0));
    CWaveSound wide;
    // The block align of 4 only sets the frame count, 8 / 4 = 2. The samples are taken 2 bytes
    // apart, so the result is 1 and 2, not 1 and 3.
    ASSERT_EQ(1, Load(wide, MakeWav({1, 8000, 16, 4, 1, 16}, Le16({1, 2, 3, 4}))));
    EXPECT_EQ((std::vector<double>{k16, 2 * k16}), Samples(wide, 0));   // the layout's own stride
}

// The sizes read only lately must state the byte rate their rate and block align make; the
// classic sizes keep being read whatever byte rate they carry.
TEST(WaveSoundLoad, ByteRateMustFitTheNewSizesOnly)
{
    struct SCase
    {
        const char* what;
        SWavHeader h;
        EWavError error;
    };
    const SCase cases[] = {
        {"12 bits", {1, 8000, 12, 2, 1, 16}, EWavError::BadByteRate},
        {"20 bits in stereo", {2, 8000, 20, 6, 1, 16}, EWavError::BadByteRate},
        {"16 bits", {1, 8000, 16, 2, 1, 16}, EWavError::None},
        {"64-bit integers", {1, 8000, 64, 8, 1, 16}, EWavError::None},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = MakeWav(c.h, Bytes(size_t(c.h.blockAlign) * 2, 0));
        CWaveSound right;
        // The untouched bytes must load first; this ties the later failure to the changed byte
        // rate alone.
        EXPECT_EQ(1, Load(right, bytes));
        // Offset 28 is the low byte of the byte rate. For 12 bits, 8000 * 2 = 16000 becomes 16001.
        bytes[28] ^= 1;   // the byte rate, one off
        CWaveSound wrong;
        EXPECT_EQ(c.error == EWavError::None ? 1 : 0, Load(wrong, bytes));
        EXPECT_EQ(c.error, wrong.GetLoadError());
    }
}

// A big-endian file without channels loads as none; its samples are never turned round
// (there is no buffer of frames to turn).
TEST(WaveSoundLoad, BigEndianFileWithoutChannelsLoadsAsNone)
{
    // Every number has its high byte first: the rate is 00 00 1F 40, or 8000, and the two bytes
    // before it are the channel count of 0.
    const Bytes bytes = {'R', 'I', 'F', 'X', 0,   0,   0,   44,  'W', 'A', 'V',  'E',  'f', 'm', 't', ' ',
                         0,   0,   0,   16,  0,   1,   0,   0,   0,   0,   0x1F, 0x40, 0,   0,   0,   0,
                         0,   4,   0,   16,  'd', 'a', 't', 'a', 0,   0,   0,    4,    1,   2,   3,   4};
    CWaveSound s;
    EXPECT_EQ(1, Load(s, bytes));
    EXPECT_EQ(0, s.GetChannelCount());
}

TEST(WaveSoundLoad, TagsAndChunkOrder)
{
    const Bytes good = MakeWav({}, Le16({1, 2}));
    struct SCase
    {
        const char* what;
        size_t at;
        const char* tag;
        EWavError error;
    };
    // The offsets are those of the four tags in a 44-byte header. Each case spoils just one, so
    // the error names the first thing the loader fails to find. Tags are matched with their case.
    const SCase cases[] = {
        {"RIFS", 0, "RIFS", EWavError::NotWave},
        {"lower-case wave", 8, "wave", EWavError::NotWave},
        {"no fmt", 12, "fmt_", EWavError::NoFormat},
        {"no data", 36, "DATA", EWavError::NoData},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        PutTag(bad, c.at, c.tag);
        CWaveSound s;
        EXPECT_EQ(0, Load(s, bad));
        EXPECT_EQ(c.error, s.GetLoadError());
    }
    // A chunk between "fmt " and "data" is skipped.
    Bytes withList = good;
    const Bytes list = Cat({"LIST", SPiece::U32(4), "INFO"});
    // Offset 36 is 12 bytes of file header plus 8 + 16 of format chunk, right before "data". The
    // RIFF size is left as it was, and the file still loads.
    withList.insert(withList.begin() + 36, list.begin(), list.end());
    CWaveSound s;
    EXPECT_EQ(1, Load(s, withList));
    EXPECT_EQ(EWavError::None, s.GetLoadError());
    EXPECT_EQ((std::vector<double>{k16}), Samples(s, 0));
    EXPECT_EQ(0, s.LoadFromBuffer(nullptr));
}

TEST(WaveSoundLoad, TruncatedOrLyingFilesFailWithoutReadingPastTheEnd)
{
    const Bytes good = MakeWav({}, Le16({1, 2, 3, 4, 5, 6}));
    // Every proper prefix of the 56 bytes must fail. A cut at 52 leaves two whole frames, yet the
    // data size still claims 12 bytes, so it is refused and not read in part.
    for (size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        CWaveSound s;
        EXPECT_EQ(0, Load(s, Bytes(good.begin(), good.begin() + n)));
        EXPECT_NE(EWavError::None, s.GetLoadError());
    }
    struct SCase
    {
        const char* what;
        SWavHeader h;
        int64_t dataSize;
        EWavError error;
    };
    const SCase cases[] = {
        {"4 GiB of data claimed", {2, 44100, 16, 4, 1, 16}, 0xFFFFFFFE, EWavError::Truncated},
        // a frame this wide has no block align that 16 bits can state
        {"65535 channels of doubles", {65535, 44100, 64, 8, 1, 16}, 0xFFFFFFF8, EWavError::BadBlockAlign},
        {"8-bit mono frames beyond the channel size", {1, 44100, 8, 1, 1, 16}, 0xFFFFFF00, EWavError::Truncated},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CWaveSound s;
        EXPECT_EQ(0, Load(s, MakeWav(c.h, Le16({1, 2}), c.dataSize)));
        EXPECT_EQ(c.error, s.GetLoadError());
        EXPECT_EQ(0, s.GetChannelCount());   // refused before any channel was sized
    }
    // A data size of 0xFFFFFFFF (a writer that could not seek back) runs to the end.
    CWaveSound open;
    // The data size is replaced by what is there: 6 bytes, or 3 mono frames.
    ASSERT_EQ(1, Load(open, MakeWav({1, 44100, 16, 2, 1, 16}, Le16({7, 8, 9}), 0xFFFFFFFF)));
    EXPECT_EQ((std::vector<double>{7 * k16, 8 * k16, 9 * k16}), Samples(open, 0));
    // The format body starts at offset 20. In 32 bits, 20 + 0xFFFFFFF0 wraps round to 4 and 20 +
    // 0xFFFFFFFF to 19, both back inside the file; the loader's end-of-file test must not be
    // fooled by that. 100 goes past the end without wrapping.
    for (uint32_t fmtSize : {0xFFFFFFF0u, 0xFFFFFFFFu, 100u}) {   // "data" would lie past the end
        SCOPED_TRACE(fmtSize);
        Bytes bad = good;
        PutU32(bad, 16, fmtSize);
        CWaveSound s;
        EXPECT_EQ(0, Load(s, bad));
    }
}

TEST(WaveSoundLoad, FloatFilesReadAtFullScaleOne)
{
    const auto f32 = [](float f) {
        const uint32_t u = std::bit_cast<uint32_t>(f);
        return Bytes{uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    };
    struct SCase
    {
        const char* what;
        uint16_t tag;
        uint32_t fmtSize;
        uint8_t sub0, sub1;
        double value;
    };
    // A float reading needs tag 3, or tag 0xFFFE with a format chunk of 40 bytes whose sub-format
    // is 3. Otherwise the same float is scaled by 1/32767 in single precision, the scale on which
    // 32-bit files are saved. The constant is a float widened to double; k16 would differ in the
    // last digits and break the exact comparison.
    const SCase cases[] = {
        {"tag 3", 3, 16, 0, 0, 0.5},
        {"extensible with a float sub-format", 0xFFFE, 40, 3, 0, 0.5},
        {"extensible with another sub-format", 0xFFFE, 40, 2, 0, 0.5 * double(3.0518509447574615e-05f)},
        {"extensible with a short format chunk", 0xFFFE, 18, 3, 0, 0.5 * double(3.0518509447574615e-05f)},
        {"tag 0 keeps the integer scale", 0, 40, 3, 0, 0.5 * double(3.0518509447574615e-05f)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SWavHeader h{1, 44100, 32, 4, c.tag, c.fmtSize};
        Bytes bytes = MakeWav(h, f32(0.5f));
        // The sub-format is at 20 + 24 = 44 only in a 40-byte format chunk. In a shorter one these
        // bytes belong to the data size or the sample itself.
        if (c.fmtSize >= 40) {
            bytes[44] = c.sub0;
            bytes[45] = c.sub1;
        }
        CWaveSound s;
        ASSERT_EQ(1, Load(s, bytes));
        EXPECT_EQ(std::vector<double>{c.value}, Samples(s, 0));
    }
    // 64-bit floats too; a 16-bit file marked float keeps the integer reading.
    const uint64_t u = std::bit_cast<uint64_t>(-0.25);
    Bytes d(8);
    for (int i = 0; i < 8; ++i)
        d[i] = uint8_t(u >> (8 * i));
    CWaveSound s;
    ASSERT_EQ(1, Load(s, MakeWav({1, 44100, 64, 8, 3, 16}, d)));
    EXPECT_EQ(std::vector<double>{-0.25}, Samples(s, 0));
    // The same object is loaded again, which also shows that a load replaces the earlier channels.
    ASSERT_EQ(1, Load(s, MakeWav({1, 44100, 16, 2, 3, 16}, Le16({2}))));
    EXPECT_EQ(std::vector<double>{2 * k16}, Samples(s, 0));
}

TEST(WaveSound, ChannelsAndLongestLength)
{
    CWaveSound s;
    EXPECT_EQ(0u, s.GetLongestLength(0, 1));
    AddChannel(s, {1, 2});
    AddChannel(s, {1, 2, 3, 4});
    AddChannel(s, {1});
    struct SCase
    {
        int first, count;
        uint32_t longest;
    };
    // The channels are 2, 4 and 1 long. The first index is clamped into 0 to 2: -4 reads channel 0
    // (length 2) and 9 reads channel 2 (length 1). A count of zero or less gives 0, unlike a
    // negative frame count when saving.
    const SCase cases[] = {{0, 3, 4}, {2, 1, 1}, {-4, 1, 2}, {9, 9, 1}, {0, 0, 0}, {0, -1, 0}, {2, 5, 1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ", " << c.count);
        EXPECT_EQ(c.longest, s.GetLongestLength(c.first, c.count));
    }
    EXPECT_EQ(-1, s.AppendChannel(nullptr));
    // Index 3 still being null shows that the refused append added nothing.
    EXPECT_EQ(nullptr, s.GetChannel(3));
    EXPECT_EQ(nullptr, s.GetChannel(-1));
    s.SampleRate = 8000;
    s.Clear();
    EXPECT_EQ(0, s.GetChannelCount());
    // Clear resets the rate as well as the channels.
    EXPECT_EQ(44100.0, s.SampleRate);
}

TEST(WaveSound, FilesRoundTrip)
{
    CTempFolder folder;
    CWaveSound s;
    AddChannel(s, {0.5, -0.5, 0.25});
    AddChannel(s, {0.0, 1.0, -1.0});
    const std::string path = folder.File("out.wav");
    ASSERT_EQ(1, s.SaveToFile(path, 0, 3, 16, 22050, 0, 2, "", "", "", "", "Dsplit_V10"));
    CWaveSound back;
    ASSERT_EQ(1, back.LoadFromFile(path));   // the LIST chunk after the data is not read
    EXPECT_EQ(22050.0, back.SampleRate);
    ASSERT_EQ(2, back.GetChannelCount());
    // Compares saved bytes, not samples: 0.5 is stored as 16384 and comes back as 16384/32767,
    // slightly more than 0.5, but is written as 16384 again. Save uses its own rate for both, so
    // the 22050 plays no part here.
    EXPECT_EQ(Save(s, 0, 3, 16, 0, 2), Save(back, 0, 3, 16, 0, 2));   // 16-bit values survive exactly

    // A folder cannot be opened for writing. The next save starts at frame 3 of 3 and has nothing
    // to write.
    EXPECT_EQ(0, s.SaveToFile(folder.Path(), 0, 3, 16, 22050, 0, 2, "", "", "", "", ""));
    EXPECT_EQ(0, s.SaveToFile(path, 3, 1, 16, 22050, 0, 2, "", "", "", "", ""));
    EXPECT_EQ(0, back.LoadFromFile(folder.File("missing.wav")));
    EXPECT_EQ(EWavError::OpenFailed, back.GetLoadError());
    EXPECT_EQ(ENOENT, back.GetLoadErrno());
    EXPECT_EQ(0, back.LoadFromFile(folder.Path()));
    EXPECT_EQ(EWavError::OpenFailed, back.GetLoadError());
    EXPECT_EQ(EISDIR, back.GetLoadErrno());
    // The earlier file is still readable after the refused save to the same path, and a successful
    // load clears the error left by the failed ones.
    ASSERT_EQ(1, back.LoadFromFile(path));
    EXPECT_EQ(EWavError::None, back.GetLoadError());
}

// A file past 4 GiB cannot be held by the whole-file loader: it is refused from its header,
// before anything else is read (the files here are sparse: they take no disk space).
TEST(WaveSound, FilesPastFourGiBAreRefusedUnread)
{
    CTempFolder folder;
    const uint64_t dataSize = (uint64_t(1) << 32) + 4000;
    // The 32-bit data size is all ones, and the real size stands in the "ds64" chunk, so the
    // loader has to get its size from there or from the file length.
    Bytes rf64 = MakeChunkedWav(
        "RF64", {{"ds64", Ds64Body(dataSize)}, {"fmt ", FmtBody(1, 2, 48000, 16)}, {"data", {}, 0xFFFFFFFF}});
    Bytes notWave = rf64;
    PutTag(notWave, 8, "AVI ");
    struct SCase
    {
        const char* name;
        Bytes header;
        EWavError error;
    };
    // Both files are equally large, so NotWave for the second shows that the form tag at offset 8
    // is judged before the size.
    const SCase cases[] = {{"big.wav", rf64, EWavError::TooLarge}, {"big.avi", notWave, EWavError::NotWave}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        // The stream is a temporary that closes at the end of this statement, so the header is on
        // disk before the file is lengthened.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.header.data()), std::streamsize(c.header.size()));
        std::filesystem::resize_file(path, c.header.size() + dataSize);
        CWaveSound s;
        EXPECT_EQ(0, s.LoadFromFile(path));
        EXPECT_EQ(c.error, s.GetLoadError());
    }
}
