/*
 * Checks the one-line text that GetWavSummary returns for a WAV file, and the number and time
 * formatters whose styles appear in it. The file tests build byte images in memory, write each to
 * a temporary folder and compare the whole returned string, so wording, spacing and rounding are
 * all pinned. One table covers plain headers and refusals, the other files whose chunks are laid
 * out differently. The formatter tests call their functions directly with boundary values.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "WavBytes.h"
#include "WavSummary.h"

namespace {

// A canonical 44-byte header (no samples follow: only the header is read).
Bytes Header(uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits, uint32_t dataSize)
{
    // MakeWav takes the bits before the block align, the reverse of this function's parameters.
    // The data size is only announced, so a case can claim gigabytes with a 44-byte file.
    return MakeWav({channels, rate, bits, blockAlign, 1, 16}, {}, dataSize);
}

}   // namespace

TEST(GetWavSummary, TextsForHeadersAndFailures)
{
    CTempFolder folder;
    Bytes notRiff = Header(2, 44100, 4, 16, 4000);
    // Everything after the tag stays valid, so only the tag can cause the refusal.
    PutTag(notRiff, 0, "RIFX");
    Bytes onlyRiff(44, 0);   // nothing but "RIFF" is checked
    PutTag(onlyRiff, 0, "RIFF");
    Bytes longer = Header(2, 44100, 4, 16, 4000);
    longer.resize(1000, 0x55);
    Bytes shortHeader = Header(2, 44100, 4, 16, 4000);
    // One byte short of the full header.
    shortHeader.resize(43);
    struct SCase
    {
        const char* name;
        Bytes bytes;
        const char* summary;
    };
    // Samples are data size over block align, and the time is rounded to the nearest millisecond:
    // 4000 / 4 = 1000 samples, and 1000 / 44100 s = 22.68 ms gives 0:00.023. Exactly half a
    // millisecond rounds up ("halfms"). A block align of 0 counts as 1, and a rate of 0 gives time
    // zero. In "hugeSamples" the milliseconds exceed 32 bits, so the time stays at the UINT32_MAX
    // value.
    const SCase cases[] = {
        {"stereo", Header(2, 44100, 4, 16, 4000), "16 Bits, 2 Channels, 44100 Hz, 1 000 Samples, Time 0:00.023"},
        {"longer", longer, "16 Bits, 2 Channels, 44100 Hz, 1 000 Samples, Time 0:00.023"},
        {"mono8", Header(1, 8000, 1, 8, 8000), "8 Bits, 1 Channels, 8000 Hz, 8 000 Samples, Time 0:01.000"},
        {"align0", Header(1, 8000, 0, 8, 8000), "8 Bits, 1 Channels, 8000 Hz, 8 000 Samples, Time 0:01.000"},
        {"fast", Header(2, 96000, 4, 16, 4 * 96000 * 61),
         "16 Bits, 2 Channels, 96000 Hz, 5 856 000 Samples, Time 1:01.000"},
        {"halfms", Header(1, 2000, 1, 8, 1), "8 Bits, 1 Channels, 2000 Hz, 1 Samples, Time 0:00.001"},
        {"rate0", Header(1, 0, 1, 8, 10), "8 Bits, 1 Channels, 0 Hz, 10 Samples, Time 0:00.000"},
        {"rateMax", Header(65535, 0xFFFFFFFF, 1, 8, 10),
         "8 Bits, 65535 Channels, 4294967295 Hz, 10 Samples, Time 0:00.000"},
        {"hugeSamples", Header(1, 1, 1, 8, 0xFFFFFFFE),
         "8 Bits, 1 Channels, 1 Hz, 4 294 967 294 Samples, Time 71582:47.295"},
        {"openEnded",
         [] {
             // With a size of 0xFFFFFFFF the count comes from the bytes present: 4001 / 4 gives
             // 1000 whole frames, and the odd byte is dropped.
             Bytes b = Header(2, 8000, 4, 16, 0xFFFFFFFF);
             b.resize(44 + 4001);
             return b;
         }(),
         "16 Bits, 2 Channels, 8000 Hz, 1 000 Samples, Time 0:00.125"},
        {"zeros", onlyRiff, "0 Bits, 0 Channels, 0 Hz, 0 Samples, Time 0:00.000"},
        {"short", shortHeader, "Not a windows .WAV file !"},
        {"empty", {}, "Not a windows .WAV file !"},
        {"notRiff", notRiff, "Not a windows .WAV file !"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(std::string(c.name) + ".wav");
        WriteBytes(path, c.bytes);
        EXPECT_EQ(c.summary, GetWavSummary(path));
    }
    EXPECT_EQ("Can't open filename", GetWavSummary(folder.File("missing.wav")));
    EXPECT_EQ("Can't open filename", GetWavSummary(folder.Path()));   // a folder is not a file
}

TEST(GetWavSummary, OtherLayoutsFromTheirChunks)
{
    CTempFolder folder;
    const Bytes fmt = FmtBody(1, 2, 48000, 24);   // 6 bytes a frame
    // Placed before the data chunk, this moves it away from its canonical offset.
    const Bytes list(26, 'x');
    struct SCase
    {
        const char* name;
        Bytes bytes;
        const char* summary;
    };
    // In "rf64" the 64-bit size from ds64 wins over the 60 bytes present: 6 * 2^32 / 6 =
    // 4294967296 frames, or 89478.485 s at 48000 Hz. Without a data chunk RF64 is refused, while
    // RIFF falls back: 20 / 6 gives 3 samples.
    const SCase cases[] = {
        {"ffmpeg", MakeChunkedWav("RIFF", {{"fmt ", fmt}, {"LIST", list}, {"data", Bytes(48000 * 6, 0)}}),
         "24 Bits, 2 Channels, 48000 Hz, 48 000 Samples, Time 0:01.000"},
        {"fmt18", MakeWav({1, 8000, 16, 2, 1, 18}, Bytes(16000, 0)),
         "16 Bits, 1 Channels, 8000 Hz, 8 000 Samples, Time 0:01.000"},
        {"bwf",
         MakeChunkedWav("RIFF",
                        {{"JUNK", Bytes(28, 0)}, {"bext", Bytes(602, 0)}, {"fmt ", fmt}, {"data", Bytes(600, 0)}}),
         "24 Bits, 2 Channels, 48000 Hz, 100 Samples, Time 0:00.002"},
        {"pipe",
         MakeChunkedWav("RIFF", {{"fmt ", fmt}, {"LIST", list}, {"data", Bytes(6001, 0), 0xFFFFFFFF}}, 0xFFFFFFFF),
         "24 Bits, 2 Channels, 48000 Hz, 1 000 Samples, Time 0:00.021"},
        {"rf64",
         MakeChunkedWav("RF64",
                        {{"ds64", Ds64Body(uint64_t(6) << 32)}, {"fmt ", fmt}, {"data", Bytes(60, 0), 0xFFFFFFFF}}),
         "24 Bits, 2 Channels, 48000 Hz, 4 294 967 296 Samples, Time 1491:18.485"},
        {"bw64", MakeChunkedWav("BW64", {{"ds64", Ds64Body(600)}, {"fmt ", fmt}, {"data", Bytes(600, 0), 0xFFFFFFFF}}),
         "24 Bits, 2 Channels, 48000 Hz, 100 Samples, Time 0:00.002"},
        {"rf64NoChunks", MakeChunkedWav("RF64", {{"ds64", Ds64Body(600)}, {"fmt ", fmt}, {"JUNK", Bytes(20, 0)}}),
         "Not a windows .WAV file !"},
        // no data chunk: the fixed offsets, where "JUNK" and its size stand for "data"
        {"riffNoData", MakeChunkedWav("RIFF", {{"fmt ", fmt}, {"JUNK", Bytes(20, 0)}}),
         "24 Bits, 2 Channels, 48000 Hz, 3 Samples, Time 0:00.000"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(std::string(c.name) + ".wav");
        WriteBytes(path, c.bytes);
        EXPECT_EQ(c.summary, GetWavSummary(path));
    }
}

TEST(FormatDuration, MinutesSecondsThousandths)
{
    struct SCase
    {
        uint32_t ms;
        const char* text;
    };
    // Minutes are the largest unit and never carry into hours, so 3600000 ms reads 60:00.000.
    const SCase cases[] = {
        {0, "0:00.000"},     {999, "0:00.999"},      {1000, "0:01.000"},           {59999, "0:59.999"},
        {60000, "1:00.000"}, {3600000, "60:00.000"}, {UINT32_MAX, "71582:47.295"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(c.text, FormatDuration(c.ms));
    }
}

TEST(FormatGroupedNumber, GroupsCharactersByThreeFromTheRight)
{
    struct SCase
    {
        int32_t value;
        const char* text;
    };
    // "-123456" has seven characters, so the sign is left alone in the first group; "-1234" has
    // five, so it shares a group with the 1.
    const SCase cases[] = {
        // three characters or fewer stay whole
        {0, "0"},
        {999, "999"},
        {-1, "-1"},
        {-99, "-99"},
        // groups of three from the right
        {1000, "1 000"},
        {1234, "1 234"},
        {123456, "123 456"},
        {1234567, "1 234 567"},
        // the minus sign counts as a character
        {-123, "- 123"},
        {-1234, "-1 234"},
        {-123456, "- 123 456"},
        {INT32_MAX, "2 147 483 647"},
        {INT32_MIN, "-2 147 483 648"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.text, FormatGroupedNumber(c.value));
    }
    // One more than INT32_MAX: the count version is unsigned and shows no minus sign.
    EXPECT_EQ("2 147 483 648", FormatGroupedCount(uint64_t(1) << 31));
    EXPECT_EQ("18 446 744 073 709 551 615", FormatGroupedCount(UINT64_MAX));
    EXPECT_EQ("0", FormatGroupedCount(0));
}
