/*
 * Checks how WAVE headers become an SWavLayout, how the audio behind them is read in blocks, and
 * how its samples become doubles. Most tests are tables of file images built in memory:
 * ReadWavLayout takes an image through a source object, and the layout it returns states the
 * error, the encoding and where the frames lie. ConvertWavFrames needs such a layout to step
 * through raw frames, so its test fills one by hand. The block reader and the file variants write
 * their images to a temporary folder first. The last test runs the whole path through CWaveSound
 * and compares big-endian files with little-endian ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "File.h"
#include "WavBlockReader.h"
#include "WavBytes.h"
#include "WavFormat.h"
#include "WavReader.h"
#include "WaveSound.h"

namespace {

// The source lives only for this call, so callers may pass a temporary such as Cut(walked, n) and
// use the returned layout's fields afterwards.
SWavLayout Parse(const Bytes& bytes)
{
    CWavMemorySource source(bytes.data(), bytes.size());
    return ReadWavLayout(source);
}

Bytes Zeros(size_t n) { return Bytes(n, 0); }
// n must not exceed the size of b, since the end iterator is formed without a check.
Bytes Cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + ptrdiff_t(n)); }

const Bytes kFmt16 = FmtBody(1, 2, 44100, 16);   // 16-bit stereo: 4 bytes a frame
// One ISFT entry of 3 bytes with its pad byte makes a body of 16 bytes, so the chunk takes 24 in a
// file. That is why data behind fmt and this list starts at 12 + 24 + 24 + 8 = 68.
const Bytes kList = {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};

// A source that counts what is read, to show that the audio is never touched.
class CCountingSource : public CWavMemorySource
{
public:
    using CWavMemorySource::CWavMemorySource;
    // Counts the bytes asked for, before the read is tried, so a read that fails is counted as
    // well.
    int ReadAt(uint64_t offset, void* target, size_t count) override
    {
        bytesRead += count;
        return CWavMemorySource::ReadAt(offset, target, count);
    }
    uint64_t bytesRead = 0;
};

class CFailingSource : public CWavMemorySource
{
public:
    using CWavMemorySource::CWavMemorySource;
    // Refuses every read although the bytes behind it form a good file, so that a read error can
    // be told from a file that is no WAVE.
    int ReadAt(uint64_t, void*, size_t) override { return 0; }
};

}   // namespace

TEST(WavReader, LayoutsFindFormatAndData)
{
    struct SCase
    {
        const char* what;
        Bytes file;
        bool canonical;
        uint64_t dataOffset, dataBytes, frames;
    };
    // Offsets add up from the 12-byte file header, 8 bytes per chunk header and bodies padded to
    // even length: in the broadcast row 36 + 610 + 24 + 14 precede the data header. MakeWav puts
    // the data tag right behind the format chunk without padding, so a 17-byte one gives 20 + 17 +
    // 8 = 45, while the padded twin gives 46. An open-ended RIFF size takes the pad byte in: 13
    // bytes become 14, still 3 whole frames.
    const SCase cases[] = {
        // the classic places
        {"canonical", MakeChunkedWav("RIFF", {{"fmt ", kFmt16}, {"data", Zeros(12)}}), true, 44, 12, 3},
        {"an 18-byte format chunk", MakeWav({2, 8000, 16, 4, 1, 18}, Zeros(8)), false, 46, 8, 2},
        {"an odd format chunk without its pad byte", MakeWav({2, 8000, 16, 4, 1, 17}, Zeros(8)), false, 45, 8, 2},
        {"RF64 in the classic layout", MakeChunkedWav("RF64", {{"fmt ", kFmt16}, {"data", Zeros(8)}}), false, 44, 8, 2},
        // walked
        {"an odd format chunk with its pad byte", MakeChunkedWav("RIFF", {{"fmt ", Bytes(17, 0)}, {"data", Zeros(8)}}),
         false, 46, 8, 0},
        {"LIST before data (ffmpeg)", MakeChunkedWav("RIFF", {{"fmt ", kFmt16}, {"LIST", kList}, {"data", Zeros(8)}}),
         false, 68, 8, 2},
        {"fact after fmt (sox)", MakeChunkedWav("RIFF", {{"fmt ", kFmt16}, {"fact", Zeros(4)}, {"data", Zeros(8)}}),
         false, 56, 8, 2},
        {"broadcast wave: JUNK, bext, fmt, an odd iXML, data",
         MakeChunkedWav(
             "RIFF",
             {{"JUNK", Zeros(28)}, {"bext", Zeros(602)}, {"fmt ", kFmt16}, {"iXML", Zeros(5)}, {"data", Zeros(8)}}),
         false, 12 + 36 + 610 + 24 + 14 + 8, 8, 2},
        {"an unknown chunk before fmt",
         MakeChunkedWav("RIFF", {{"abcd", Zeros(3)}, {"fmt ", kFmt16}, {"data", Zeros(4)}}), false, 12 + 12 + 24 + 8, 4,
         1},
        // sizes
        {"RIFF data size 0xFFFFFFFF runs to the end",
         MakeChunkedWav("RIFF", {{"fmt ", kFmt16}, {"LIST", kList}, {"data", Zeros(13), 0xFFFFFFFF}}), false, 68, 14,
         3},
        {"RF64 takes the ds64 size",
         MakeChunkedWav("RF64", {{"ds64", Ds64Body(8)}, {"fmt ", kFmt16}, {"data", Zeros(12), 0xFFFFFFFF}}), false,
         12 + 36 + 24 + 8, 8, 2},
        {"BW64 too", MakeChunkedWav("BW64", {{"ds64", Ds64Body(4)}, {"fmt ", kFmt16}, {"data", Zeros(12), 0xFFFFFFFF}}),
         false, 12 + 36 + 24 + 8, 4, 1},
        {"RF64 keeps a data size other than 0xFFFFFFFF",
         MakeChunkedWav("RF64", {{"ds64", Ds64Body(4)}, {"fmt ", kFmt16}, {"data", Zeros(12), 8}}), false,
         12 + 36 + 24 + 8, 8, 2},
        {"RF64 without ds64 runs to the end",
         MakeChunkedWav("RF64", {{"JUNK", Zeros(4)}, {"fmt ", kFmt16}, {"data", Zeros(12), 0xFFFFFFFF}}), false,
         12 + 12 + 24 + 8, 12, 3},
        {"RF64 with a ds64 size of 0 (ffmpeg on a pipe) has no frames, as ffmpeg and libsndfile read it",
         MakeChunkedWav("RF64", {{"ds64", Ds64Body(0)}, {"fmt ", kFmt16}, {"data", Zeros(12), 0xFFFFFFFF}}), false,
         12 + 36 + 24 + 8, 0, 0},
        {"a ds64 in a RIFF file is skipped",
         MakeChunkedWav("RIFF", {{"ds64", Ds64Body(4)}, {"fmt ", kFmt16}, {"data", Zeros(12), 0xFFFFFFFF}}), false,
         12 + 36 + 24 + 8, 12, 3},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SWavLayout layout = Parse(c.file);
        // Two rows have no frames: the zeroed format chunk, whose block align is 0, and the ds64
        // size of 0. For them only the places and sizes below are compared, because the first has
        // no usable format to check.
        if (c.frames > 0) {
            EXPECT_EQ(EWavError::None, layout.error);
            EXPECT_EQ(2, layout.channels);
            EXPECT_EQ(16, layout.bits);
            EXPECT_EQ(4u, layout.frameStride);
        }
        EXPECT_TRUE(layout.hasChunks);
        // Canonical is narrower than data at offset 44: the RF64 row has its data there too and
        // still expects false.
        EXPECT_EQ(c.canonical, layout.isCanonical);
        EXPECT_EQ(c.dataOffset, layout.dataOffset);
        EXPECT_EQ(c.dataBytes, layout.dataBytes);
        EXPECT_EQ(c.frames, layout.frames);
    }
}

TEST(WavReader, FormatTagsChooseTheEncoding)
{
    struct SCase
    {
        const char* what;
        Bytes fmt;
        // The tag the layout reports. For a complete extensible format this is the sub-format's
        // tag, so 0xFFFE with subTag 3 is expected as 3.
        uint16_t tag;
        EWavEncoding encoding;
    };
    // The tag decides first and the bits second: 32 bits mean an integer under tag 1, a float
    // under tag 3 and the 32767-scaled float under an unlisted tag. PCM sizes round up to whole
    // bytes, so 20 bits take 3 bytes and read as Int24, and 65 bits need a ninth byte, for which
    // there is no encoding. The extensible chunk cut to 18 bytes ends before its sub-format at
    // byte 24, so its tag stays 0xFFFE.
    const SCase cases[] = {
        {"PCM 8", FmtBody(1, 1, 8000, 8), 1, EWavEncoding::Unsigned8},
        {"PCM 16", FmtBody(1, 1, 8000, 16), 1, EWavEncoding::Int16},
        {"PCM 24", FmtBody(1, 1, 8000, 24), 1, EWavEncoding::Int24},
        {"PCM 32 is an integer", FmtBody(1, 1, 8000, 32), 1, EWavEncoding::Int32},
        {"PCM 64 is an integer", FmtBody(1, 1, 8000, 64), 1, EWavEncoding::Int64},
        {"extensible PCM 64 is an integer", FmtBody(0xFFFE, 1, 8000, 64, 1), 1, EWavEncoding::Int64},
        {"any other tag keeps the classic 64 bits", FmtBody(0x55, 1, 8000, 64), 0x55, EWavEncoding::Float64At32767},
        {"float 32", FmtBody(3, 1, 8000, 32), 3, EWavEncoding::Float32},
        {"float 64", FmtBody(3, 1, 8000, 64), 3, EWavEncoding::Float64},
        {"float 16 is read as 16-bit PCM", FmtBody(3, 1, 8000, 16), 3, EWavEncoding::Int16},
        {"A-law", FmtBody(6, 1, 8000, 8), 6, EWavEncoding::ALaw},
        {"mu-law", FmtBody(7, 1, 8000, 8), 7, EWavEncoding::MuLaw},
        {"A-law marked 16 bits reads as 16-bit PCM", FmtBody(6, 1, 8000, 16), 6, EWavEncoding::Int16},
        {"extensible PCM 24", FmtBody(0xFFFE, 1, 8000, 24, 1), 1, EWavEncoding::Int24},
        {"extensible PCM 32", FmtBody(0xFFFE, 1, 8000, 32, 1), 1, EWavEncoding::Int32},
        {"extensible float", FmtBody(0xFFFE, 1, 8000, 32, 3), 3, EWavEncoding::Float32},
        {"extensible mu-law", FmtBody(0xFFFE, 1, 8000, 8, 7), 7, EWavEncoding::MuLaw},
        {"extensible cut short keeps the classic 32 bits", Cut(FmtBody(0xFFFE, 1, 8000, 32, 1), 18), 0xFFFE,
         EWavEncoding::Float32At32767},
        {"any other tag keeps the classic 32 bits", FmtBody(0x55, 1, 8000, 32), 0x55, EWavEncoding::Float32At32767},
        {"any other tag at 24 bits", FmtBody(2, 1, 8000, 24), 2, EWavEncoding::None},
        // PCM of any size sits in whole bytes, read as the container's integer
        {"PCM 5 bits", FmtBody(1, 1, 8000, 5), 1, EWavEncoding::Unsigned8},
        {"PCM 12 bits", FmtBody(1, 2, 8000, 12), 1, EWavEncoding::Int16},
        {"PCM 20 bits", FmtBody(1, 1, 8000, 20), 1, EWavEncoding::Int24},
        {"PCM 36 bits", FmtBody(1, 3, 8000, 36), 1, EWavEncoding::Int40},
        {"PCM 48 bits", FmtBody(1, 1, 8000, 48), 1, EWavEncoding::Int48},
        {"PCM 53 bits", FmtBody(1, 1, 8000, 53), 1, EWavEncoding::Int56},
        {"extensible PCM 20 bits", FmtBody(0xFFFE, 1, 8000, 20, 1), 1, EWavEncoding::Int24},
        {"PCM 65 bits", FmtBody(1, 1, 8000, 65), 1, EWavEncoding::None},
        {"float 12 bits", FmtBody(3, 1, 8000, 12), 3, EWavEncoding::None},
        {"A-law 5 bits", FmtBody(6, 1, 8000, 5), 6, EWavEncoding::None},
        {"float 48 bits", FmtBody(3, 1, 8000, 48), 3, EWavEncoding::None},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each format is parsed with the data right behind it and again with a fact chunk between
        // them. The position of the data must not change the encoding chosen.
        for (const Bytes& file : {MakeChunkedWav("RIFF", {{"fmt ", c.fmt}, {"data", Zeros(16)}}),
                                  MakeChunkedWav("RIFF", {{"fmt ", c.fmt}, {"fact", Zeros(4)}, {"data", Zeros(16)}})}) {
            const SWavLayout layout = Parse(file);
            EXPECT_EQ(c.tag, layout.formatTag);
            EXPECT_EQ(c.encoding, layout.encoding);
            // A missing encoding and the Unsupported error go together; a row without an encoding
            // must not report success.
            EXPECT_EQ(c.encoding == EWavEncoding::None ? EWavError::Unsupported : EWavError::None, layout.error);
        }
    }
}

TEST(WavReader, FailuresSayWhy)
{
    const Bytes good = MakeChunkedWav("RIFF", {{"fmt ", kFmt16}, {"data", Zeros(8)}});
    Bytes noBlockAlign = kFmt16;
    // Byte 12 of a format body holds the block align, the bytes from one frame to the next.
    PutU16(noBlockAlign, 12, 0);
    // The format is taken by value, so the shared kFmt16 is not changed for the other rows.
    const auto withBlockAlign = [](Bytes fmt, uint16_t blockAlign) {
        PutU16(fmt, 12, blockAlign);
        return fmt;
    };
    // FmtBody computes a block align of 0 for 0 channels. It is set to 2 here, otherwise this row
    // would run into the same refusal as the block align 0 row and say nothing about the channels.
    Bytes noChannels = FmtBody(1, 0, 8000, 12);
    PutU16(noChannels, 12, 2);
    struct SCase
    {
        const char* what;
        Bytes file;
        EWavError error;
    };
    // The block align rows differ by encoding. 16-bit stereo needs at least 4 bytes a frame, so 1
    // and 3 fail; 12-bit stereo needs exactly 4, so both 3 and 6 fail; a mono 64-bit float may sit
    // in 16 bytes, while a 64-bit integer may not. In the last row the data starts at 80, and
    // adding a size of 2^64 - 1 to that wraps to 79, which would look like an end inside the file.
    const SCase cases[] = {
        {"empty", {}, EWavError::NotWave},
        {"RIFS", MakeChunkedWav("RIFS", {{"fmt ", kFmt16}, {"data", Zeros(8)}}), EWavError::NotWave},
        {"lower-case wave",
         [&] {
             Bytes b = good;
             PutTag(b, 8, "wave");
             return b;
         }(),
         EWavError::NotWave},
        {"only the RIFF header", Cut(good, 12), EWavError::NoFormat},
        {"no fmt", MakeChunkedWav("RIFF", {{"LIST", kList}, {"data", Zeros(8)}}), EWavError::NoFormat},
        {"data before fmt", MakeChunkedWav("RIFF", {{"data", Zeros(8)}, {"fmt ", kFmt16}}), EWavError::NoFormat},
        {"a format chunk too short", MakeChunkedWav("RIFF", {{"fmt ", Zeros(14)}, {"LIST", kList}}),
         EWavError::NoFormat},
        {"no data", MakeChunkedWav("RIFF", {{"fmt ", kFmt16}, {"LIST", kList}}), EWavError::NoData},
        {"a chunk claiming past the end", MakeChunkedWav("RIFF", {{"fmt ", kFmt16}, {"LIST", kList, 0xFFFFFFF0}}),
         EWavError::NoData},
        {"block align 0", MakeChunkedWav("RIFF", {{"fmt ", noBlockAlign}, {"data", Zeros(8)}}), EWavError::Unsupported},
        {"0 channels load whatever the bits", MakeChunkedWav("RIFF", {{"fmt ", noChannels}, {"data", Zeros(8)}}),
         EWavError::None},
        // a frame narrower than its samples, whether or not the data would hold it
        {"block align 1 for 16-bit stereo",
         MakeChunkedWav("RIFF", {{"fmt ", withBlockAlign(kFmt16, 1)}, {"data", Zeros(8)}}), EWavError::BadBlockAlign},
        {"block align 3 for 16-bit stereo",
         MakeChunkedWav("RIFF", {{"fmt ", withBlockAlign(kFmt16, 3)}, {"data", Zeros(8)}}), EWavError::BadBlockAlign},
        {"block align 5 for 24-bit stereo",
         MakeChunkedWav("RIFF", {{"fmt ", withBlockAlign(FmtBody(1, 2, 8000, 24), 5)}, {"data", Zeros(60)}}),
         EWavError::BadBlockAlign},
        // sizes other than the classic ones need their block align exact, wider too
        {"12-bit stereo packed in 3 bytes",
         MakeChunkedWav("RIFF", {{"fmt ", withBlockAlign(FmtBody(1, 2, 8000, 12), 3)}, {"data", Zeros(9)}}),
         EWavError::BadBlockAlign},
        {"12-bit stereo with a block align of 6",
         MakeChunkedWav("RIFF", {{"fmt ", withBlockAlign(FmtBody(1, 2, 8000, 12), 6)}, {"data", Zeros(12)}}),
         EWavError::BadBlockAlign},
        {"64-bit integers with a block align of 16",
         MakeChunkedWav("RIFF", {{"fmt ", withBlockAlign(FmtBody(1, 1, 8000, 64), 16)}, {"data", Zeros(32)}}),
         EWavError::BadBlockAlign},
        {"64-bit floats keep the classic rule",
         MakeChunkedWav("RIFF", {{"fmt ", withBlockAlign(FmtBody(3, 1, 8000, 64), 16)}, {"data", Zeros(32)}}),
         EWavError::None},
        {"data claimed past the end", MakeChunkedWav("RIFF", {{"fmt ", kFmt16}, {"data", Zeros(8), 12}}),
         EWavError::Truncated},
        {"a ds64 size past the end",
         MakeChunkedWav("RF64",
                        {{"ds64", Ds64Body(uint64_t(1) << 40)}, {"fmt ", kFmt16}, {"data", Zeros(8), 0xFFFFFFFF}}),
         EWavError::Truncated},
        {"a ds64 size that would wrap",
         MakeChunkedWav("RF64", {{"ds64", Ds64Body(~uint64_t(0))}, {"fmt ", kFmt16}, {"data", Zeros(8), 0xFFFFFFFF}}),
         EWavError::Truncated},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.error, Parse(c.file).error);
    }
    // Every cut of a walked file fails without reading past the end.
    const Bytes walked = MakeChunkedWav("RIFF", {{"JUNK", Zeros(5)}, {"fmt ", kFmt16}, {"data", Zeros(8)}});
    // The image has 66 bytes, so the cuts run from 0 to 65. Even the longest lacks one of the 8
    // data bytes its header claims and has to be refused.
    for (size_t n = 0; n < walked.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_NE(EWavError::None, Parse(Cut(walked, n)).error);
    }
    // The bytes are those of a good file, so ReadFailed can only come from the refused read.
    CFailingSource failing(good.data(), good.size());
    EXPECT_EQ(EWavError::ReadFailed, ReadWavLayout(failing).error);
}

TEST(WavReader, ReadsOnlyTheHeaderChunks)
{
    const Bytes file = MakeChunkedWav("RIFF", {{"bext", Zeros(602)}, {"fmt ", kFmt16}, {"data", Zeros(400000)}});
    CCountingSource source(file.data(), file.size());
    ASSERT_EQ(EWavError::None, ReadWavLayout(source).error);
    // The limit lies below the 602 bytes of the bext body, so it shows that chunk bodies are
    // stepped over as well as the audio.
    EXPECT_LT(source.bytesRead, 200u);

    // Through a file, with positioned reads, the same layout as from memory: chunks inside
    // the first read, a file shorter than it, and chunks that lie past it.
    CTempFolder folder;
    // In the third file the format chunk starts at 12 + 5008 = 5020 and the data header at 5020 +
    // 24 + 4098 = 9142, so the walk has to read at positions far into the file.
    const Bytes files[] = {
        file,
        MakeChunkedWav("RIFF", {{"fmt ", kFmt16}, {"data", Zeros(12)}}),
        MakeChunkedWav("RIFF", {{"JUNK", Zeros(5000)}, {"fmt ", kFmt16}, {"LIST", Zeros(4090)}, {"data", Zeros(64)}}),
    };
    for (const Bytes& bytes : files) {
        SCOPED_TRACE(bytes.size());
        const std::string path = folder.File("a.wav");
        // The stream is a temporary: it closes, and so flushes, at the end of this statement,
        // before the file is opened for reading. Opening it also empties what the previous round
        // left under the same name.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        CFile f;
        ASSERT_EQ(1, f.OpenRead(path));
        // The source reads through f, so f is declared first and outlives it.
        CWavFileSource fileSource(f);
        const SWavLayout fromFile = ReadWavLayout(fileSource);
        const SWavLayout fromMemory = Parse(bytes);
        EXPECT_EQ(EWavError::None, fromFile.error);
        EXPECT_EQ(fromMemory.dataOffset, fromFile.dataOffset);
        EXPECT_EQ(fromMemory.frames, fromFile.frames);
        EXPECT_EQ(fromMemory.isCanonical, fromFile.isCanonical);
    }
}

// A long file is read a block ahead on a helper thread: the blocks are still the file's
// bytes in order, a rewind or another file drops the block read ahead, and a file that
// shrinks while it is read fails at the first block it no longer holds.
TEST(WavBlockReader, ReadingAheadChangesNothingItReads)
{
    CTempFolder folder;
    // One frame of kFmt16 takes 4 bytes. ReadBlock is expected to deliver this many frames at a
    // time, which the check after Open confirms.
    const uint32_t blockFrames = uint32_t(CWavBlockReader::kBlockBytes / 4);
    // Eight full blocks and 20 bytes more, so the last block is a short one of 5 frames.
    Bytes longData(size_t(blockFrames) * 4 * 8 + 20);
    // i * 7 alone would repeat every 256 bytes and could make blocks look alike. The slowly
    // growing second term shifts the pattern, so a block that is skipped, doubled or out of order
    // shows.
    for (size_t i = 0; i < longData.size(); ++i)
        longData[i] = uint8_t(i * 7 + i / 251);
    const Bytes shortData(40, 9);
    const std::string longFile = folder.File("long.wav"), shortFile = folder.File("short.wav");
    const auto write = [](const std::string& path, const Bytes& data) {
        const Bytes file = MakeChunkedWav("RIFF", {{"fmt ", kFmt16}, {"data", data}});
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    };
    write(longFile, longData);
    write(shortFile, shortData);
    CWavBlockReader reader;
    // The loop stops both when a read fails and when a block comes back with no frames. It does
    // not tell the two apart; comparing the bytes with the whole file does. Each block is copied
    // out before the next ReadBlock.
    const auto readToEnd = [&] {
        Bytes read;
        while (reader.ReadBlock() && reader.GetCount() > 0)
            read.insert(read.end(), reader.GetBlockData(), reader.GetBlockData() + size_t(reader.GetCount()) * 4);
        return read;
    };
    ASSERT_EQ(1, reader.Open(longFile));
    ASSERT_EQ(blockFrames, reader.GetBlockFrames());
    EXPECT_TRUE(longData == readToEnd());
    // Rewinds after 0, 1 and 2 blocks, each time starting from a reader that has run to the end. A
    // block still held from the old position would come out first and spoil the comparison.
    for (int blocks = 0; blocks < 3; ++blocks) {
        reader.Rewind();
        for (int i = 0; i < blocks; ++i)
            ASSERT_EQ(1, reader.ReadBlock());
        reader.Rewind();
        EXPECT_TRUE(longData == readToEnd()) << blocks;
    }
    reader.Rewind();
    ASSERT_EQ(1, reader.ReadBlock());
    // Opens another file while the long one is only one block in. Neither the position nor a block
    // already fetched from the long file may carry over.
    ASSERT_EQ(1, reader.Open(shortFile));
    EXPECT_TRUE(shortData == readToEnd());

    ASSERT_EQ(1, reader.Open(longFile));
    ASSERT_EQ(1, reader.ReadBlock());
    // The file now ends 100 bytes into its fifth block, while the layout read by Open still
    // promises all eight and the rest. The cut has to come after Open, which would otherwise see
    // the data claiming too much.
    std::filesystem::resize_file(longFile, 44 + size_t(blockFrames) * 4 * 4 + 100);
    // Starts at 1 for the block read before the file was cut. The four blocks still whole must
    // arrive, and the partly missing fifth must fail instead of passing as a short last block.
    int blocks = 1;
    while (reader.ReadBlock() && reader.GetCount() > 0)
        ++blocks;
    EXPECT_EQ(4, blocks);
    EXPECT_EQ(EWavError::ReadFailed, reader.GetError());
    // Reaching the end of a file is no system error and sets no errno, yet the caller is to get a
    // code it can show: EIO.
    EXPECT_EQ(EIO, reader.GetErrno());
}

TEST(WavReader, ConversionsOfEveryEncoding)
{
    // Gives the low bytes of v, least significant first, so negative codes are written as bit
    // patterns: le(0x800000, 3) is 00 00 80, the lowest 24-bit value.
    const auto le = [](uint64_t v, int bytes) {
        Bytes b;
        for (int i = 0; i < bytes; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
        return b;
    };
    const auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes b;
        for (const Bytes& p : parts)
            b.insert(b.end(), p.begin(), p.end());
        return b;
    };
    // Both bit patterns are held as 64-bit integers so that le can write either one; for the float
    // only its 4 low bytes are taken.
    const uint64_t f32 = std::bit_cast<uint32_t>(-0.75f), f64 = std::bit_cast<uint64_t>(0.125);
    struct SCase
    {
        const char* what;
        EWavEncoding encoding;
        uint16_t bits;
        Bytes mono;
        std::vector<double> values;
    };
    // Integers are divided by their largest positive code, so the top code gives exactly 1.0 and
    // the lowest falls a little under -1: -32768 / 32767 is about -1.00003. The divisors of the 56
    // and 64 rows have more bits than a double holds, so those quotients are written in long
    // double. In the classic rows -16383.5 / 32767 is -0.5; the 32-bit one is written as a product
    // because its factor is rounded to single precision.
    const SCase cases[] = {
        {"unsigned 8", EWavEncoding::Unsigned8, 8, {0, 128, 255}, {-128 / 127.0, 0.0, 1.0}},
        {"16",
         EWavEncoding::Int16,
         16,
         cat({le(0x8000, 2), le(1, 2), le(32767, 2)}),
         {-32768 / 32767.0, 1 / 32767.0, 1.0}},
        {"24",
         EWavEncoding::Int24,
         24,
         cat({le(0x800000, 3), le(0x7FFFFF, 3), le(0x400000, 3), le(0xFFFFFF, 3)}),
         {-8388608 / 8388607.0, 1.0, 4194304 / 8388607.0, -1 / 8388607.0}},
        {"32",
         EWavEncoding::Int32,
         32,
         cat({le(0x80000000, 4), le(0x7FFFFFFF, 4), le(0x40000000, 4)}),
         {-2147483648.0 / 2147483647.0, 1.0, 1073741824 / 2147483647.0}},
        // wider containers: the most negative code, full scale, a middle value, -1
        {"40",
         EWavEncoding::Int40,
         40,
         cat({le(uint64_t(1) << 39, 5), le((uint64_t(1) << 39) - 1, 5), le(3, 5), le(0xFFFFFFFFFF, 5)}),
         {-549755813888.0 / 549755813887.0, 1.0, 3 / 549755813887.0, -1 / 549755813887.0}},
        {"48",
         EWavEncoding::Int48,
         48,
         cat({le(uint64_t(1) << 47, 6), le((uint64_t(1) << 46), 6)}),
         {double(-140737488355328.0L / 140737488355327.0L), double(70368744177664.0L / 140737488355327.0L)}},
        {"56",
         EWavEncoding::Int56,
         56,
         cat({le((uint64_t(1) << 55) - 1, 7), le(0xFFFFFFFFFFFFFE, 7)}),
         {1.0, double(-2.0L / 36028797018963967.0L)}},
        {"64",
         EWavEncoding::Int64,
         64,
         cat({le(uint64_t(1) << 63, 8), le(~uint64_t(0) >> 1, 8), le(uint64_t(1) << 62, 8)}),
         {double(-9223372036854775808.0L / 9223372036854775807.0L), 1.0,
          double(4611686018427387904.0L / 9223372036854775807.0L)}},
        {"float 32", EWavEncoding::Float32, 32, le(f32, 4), {-0.75}},
        {"float 64", EWavEncoding::Float64, 64, le(f64, 8), {0.125}},
        {"classic 32",
         EWavEncoding::Float32At32767,
         32,
         le(std::bit_cast<uint32_t>(-16383.5f), 4),
         {-16383.5 * double(3.0518509447574615e-05f)}},
        {"classic 64", EWavEncoding::Float64At32767, 64, le(std::bit_cast<uint64_t>(-16383.5), 8), {-0.5}},
        // G.711 codes with their linear values from the standard's tables
        {"A-law",
         EWavEncoding::ALaw,
         8,
         {0xD5, 0x55, 0xAA, 0x2A, 0x80},
         {8 / 32767.0, -8 / 32767.0, 32256 / 32767.0, -32256 / 32767.0, 5504 / 32767.0}},
        {"mu-law",
         EWavEncoding::MuLaw,
         8,
         {0xFF, 0x7F, 0x80, 0x00, 0xF0},
         {0.0, 0.0, 32124 / 32767.0, -32124 / 32767.0, 120 / 32767.0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The samples as channel 1 of a stereo layout whose channel 0 is filled with 0xEE.
        const size_t width = c.bits / 8;
        Bytes stereo;
        for (size_t i = 0; i < c.values.size(); ++i) {
            stereo.insert(stereo.end(), width, 0xEE);
            // Takes the i-th sample out of the mono bytes. With 0xEE in channel 0, a wrong stride
            // or channel offset yields values that match no row.
            stereo.insert(stereo.end(), c.mono.begin() + ptrdiff_t(i * width),
                          c.mono.begin() + ptrdiff_t((i + 1) * width));
        }
        // Only the encoding, channels, bits and stride are filled in. The frames are handed over
        // as a pointer and a count, so the layout's offsets and sizes are left alone.
        SWavLayout layout;
        layout.encoding = c.encoding;
        layout.channels = 2;
        layout.bits = c.bits;
        layout.frameStride = uint32_t(2 * width);
        // No row expects -9.0, so a sample that was never written is noticed.
        std::vector<double> out(c.values.size(), -9.0);
        ASSERT_EQ(1, ConvertWavFrames(layout, stereo.data(), uint32_t(out.size()), 1, out.data()));
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_DOUBLE_EQ(c.values[i], out[i]) << i;
        // A run that starts later converts the same values.
        double last = 0.0;
        // Starting at the last frame shows that the result depends on the frame alone and not on
        // its place in the run. The comparison after it is exact, while the loop above allows a
        // few units in the last place.
        ASSERT_EQ(1, ConvertWavFrames(layout, stereo.data() + (out.size() - 1) * layout.frameStride, 1, 1, &last));
        EXPECT_EQ(out.back(), last);
    }
    // A layout left at its defaults has to be refused, and the target must keep its 5.0.
    SWavLayout none;
    double out = 5.0;
    EXPECT_EQ(0, ConvertWavFrames(none, Zeros(8).data(), 1, 0, &out));
    EXPECT_EQ(5.0, out);
}

namespace {

// std::vector has no operator+, so this one lets the RIFX images be written as sums of their
// parts. The left side is taken by value and returned longer; the operands stay as they are.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Most significant byte first: BigEndian(22, 2) is 00 16 in hexadecimal. At most 8 bytes may be
// asked for, since a shift by 64 or more is undefined.
Bytes BigEndian(uint64_t v, int bytes)
{
    Bytes b;
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
    return b;
}

// The size states the body without its pad byte, as in RIFF. The id must have at least 4
// characters, because exactly 4 are copied.
Bytes RifxChunk(const char* id, const Bytes& body)
{
    Bytes b(id, id + 4);
    const Bytes size = BigEndian(body.size(), 4);
    b.insert(b.end(), size.begin(), size.end());
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2)
        b.push_back(0);
    return b;
}

// The RIFX twin of a RIFF file with this format and these little-endian frames: every size
// and field big-endian, every sample's bytes reversed, an odd chunk before the data. An
// extensible format's GUID keeps its bytes as in RIFF with guidAsInRiff.
Bytes RifxTwin(const Bytes& fmtBody, uint16_t bits, const Bytes& frames, bool guidAsInRiff = false)
{
    // The format is rebuilt field by field, because each field is turned within its own width:
    // reversing the whole body would also reverse the order of the fields. The loop takes the two
    // leading 16-bit fields, the tag and the channels.
    Bytes fmt;
    for (size_t at : {0, 2})
        fmt = fmt + BigEndian(ReadU16(fmtBody.data() + at), 2);
    fmt = fmt + BigEndian(ReadU32(fmtBody.data() + 4), 4) + BigEndian(ReadU32(fmtBody.data() + 8), 4);
    fmt = fmt + BigEndian(ReadU16(fmtBody.data() + 12), 2) + BigEndian(ReadU16(fmtBody.data() + 14), 2);
    // The GUID's first field is 4 bytes wide, so a sub-format tag of 1 becomes 00 00 00 01, or
    // stays 01 00 00 00 with guidAsInRiff. The GUID's other bytes are copied unchanged in both
    // forms.
    if (fmtBody.size() == 40)   // extensible: cbSize, valid bits, channel mask, the GUID's first field
        fmt = fmt + BigEndian(22, 2) + BigEndian(bits, 2) + BigEndian(0, 4) +
            (guidAsInRiff ? Bytes(fmtBody.begin() + 24, fmtBody.end())
                          : BigEndian(ReadU16(fmtBody.data() + 24), 4) + Bytes(fmtBody.begin() + 28, fmtBody.end()));
    Bytes data = frames;
    // Samples are turned by container, not by bits: 12 bits take 2 bytes and 20 bits take 3.
    const size_t width = (bits + 7) / 8;
    for (size_t at = 0; at + width <= data.size(); at += width)
        std::reverse(data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at + width));
    // The list grows to 17 bytes and so gets a pad byte. A reader that takes the size in the wrong
    // byte order, or forgets the pad, does not find the data chunk.
    const Bytes body = Bytes{'W', 'A', 'V', 'E'} + RifxChunk("fmt ", fmt) + RifxChunk("LIST", kList + Bytes{'x'}) +
        RifxChunk("data", data);
    // The size counts "WAVE" and the chunks, which is the file's size minus 8.
    return Bytes{'R', 'I', 'F', 'X'} + BigEndian(body.size(), 4) + body;
}

// Copies all samples out, so that one comparison covers the number of channels, their lengths and
// every value.
std::vector<std::vector<double>> Channels(const CWaveSound& sound)
{
    std::vector<std::vector<double>> channels;
    for (int c = 0; c < sound.GetChannelCount(); ++c) {
        const CSampleChannel* channel = sound.GetChannel(c);
        channels.emplace_back(channel->GetSamples(), channel->GetSamples() + channel->GetCount());
    }
    return channels;
}

}   // namespace

// A RIFX file reads as the RIFF file with the same samples, from memory and from a file
// (whose blocks are turned little-endian as they are read).
TEST(WavReader, RifxReadsAsItsRiffTwin)
{
    struct SCase
    {
        const char* what;
        Bytes fmt;
        uint16_t bits;
        bool guidAsInRiff = false;
    };
    const SCase cases[] = {
        {"8-bit", FmtBody(1, 1, 8000, 8), 8},
        {"16-bit stereo", FmtBody(1, 2, 8000, 16), 16},
        {"24-bit, 3 channels", FmtBody(1, 3, 8000, 24), 24},
        {"32-bit integers", FmtBody(1, 2, 8000, 32), 32},
        {"32-bit float", FmtBody(3, 2, 8000, 32), 32},
        {"64-bit float", FmtBody(3, 1, 8000, 64), 64},
        {"64-bit integers", FmtBody(1, 2, 8000, 64), 64},
        {"12 bits in 2 bytes", FmtBody(1, 2, 8000, 12), 12},
        {"extensible 20 bits in 3 bytes", FmtBody(0xFFFE, 2, 8000, 20, 1), 20},
        {"extensible 24 bits, the GUID as in RIFF", FmtBody(0xFFFE, 2, 8000, 24, 1), 24, true},
        {"extensible float, the GUID as in RIFF", FmtBody(0xFFFE, 1, 8000, 32, 3), 32, true},
    };
    CTempFolder folder;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Bytes 12 and 13 of the format body hold the block align, so this makes 7 frames. With
        // 8-bit mono and with 3 channels of 24 bits the data has an odd length, 7 and 63 bytes,
        // and is padded in both files.
        Bytes frames(size_t(ReadU16(c.fmt.data() + 12)) * 7);
        // Neighbouring bytes differ, so a sample left unturned gets another value. A new pattern
        // must not form a NaN in the float rows: NaN is unequal to itself, and equal channels
        // could then compare as different.
        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = uint8_t(i * 37 + 11);
        const Bytes riff = MakeChunkedWav("RIFF", {{"fmt ", c.fmt}, {"data", frames}});
        const Bytes rifx = RifxTwin(c.fmt, c.bits, frames, c.guidAsInRiff);
        const SWavLayout layout = Parse(rifx);
        ASSERT_EQ(EWavError::None, layout.error);
        EXPECT_TRUE(layout.bigEndian);
        // The RIFF twin is the yardstick here and for the samples: its values are not written out,
        // only required to be the same.
        EXPECT_EQ(Parse(riff).encoding, layout.encoding);
        EXPECT_EQ(7u, layout.frames);
        CWaveSound fromRiff, fromRifx, fromRifxFile;
        CByteBuffer buffer;
        ToBuffer(riff, buffer);
        ASSERT_EQ(1, fromRiff.LoadFromBuffer(&buffer));
        // The same buffer is filled again, after fromRiff has been loaded from it. Its samples are
        // compared only later, so they must not depend on the buffer's contents.
        ToBuffer(rifx, buffer);
        ASSERT_EQ(1, fromRifx.LoadFromBuffer(&buffer));
        const std::string path = folder.File("x.wav");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(rifx.data()), std::streamsize(rifx.size()));
        ASSERT_EQ(1, fromRifxFile.LoadFromFile(path));
        EXPECT_EQ(Channels(fromRiff), Channels(fromRifx));
        EXPECT_EQ(Channels(fromRiff), Channels(fromRifxFile));
    }
    // The buffer loaded from stays as it was.
    const Bytes rifx = RifxTwin(FmtBody(1, 1, 8000, 16), 16, {1, 2, 3, 4});
    CByteBuffer buffer;
    ToBuffer(rifx, buffer);
    CWaveSound sound;
    ASSERT_EQ(1, sound.LoadFromBuffer(&buffer));
    // The frames lie in the file as 2, 1, 4, 3. Turning them in place while loading would leave 1,
    // 2, 3, 4 in the caller's buffer, and a second load from it would then read wrong samples.
    EXPECT_EQ(rifx, FromBuffer(buffer));
}
