#include "WavWriter.h"

#include "WavFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/uio.h>

namespace {

// The RF64 header: "RF64" size "WAVE", "ds64" with its 28-byte body (RIFF size, data size,
// sample count, table length), then the canonical format chunk and the data chunk's header.
constexpr uint32_t kDs64At = 12;
constexpr uint32_t kDs64BodyBytes = 28;
constexpr uint32_t kDs64RiffSize = 0;
constexpr uint32_t kDs64SampleCount = 16;
constexpr uint32_t kDs64TableLength = 24;
// 12 + 8 + 28 = 48, so the format chunk starts 36 bytes later than in the classic header.
constexpr uint32_t kRF64FmtAt = kDs64At + kChunkHeaderBytes + kDs64BodyBytes;
constexpr uint32_t kRF64HeaderBytes = kRF64FmtAt + kChunkHeaderBytes + kCanonicalFmtSize + kChunkHeaderBytes;
static_assert(kRF64HeaderBytes == 80);
static_assert(kFirstChunkAt + kChunkHeaderBytes + kCanonicalFmtSize + kChunkHeaderBytes == kCanonicalHeaderBytes);
// Tags other than PCM: the format chunk with its cbSize field, then "fact" with the frame count.
constexpr uint32_t kExtendedFmtSize = kCanonicalFmtSize + 2;
constexpr uint32_t kFactBytes = kChunkHeaderBytes + 4;
constexpr uint32_t kExtraHeaderBytes = kExtendedFmtSize - kCanonicalFmtSize + kFactBytes;
static_assert(kCanonicalHeaderBytes + kExtraHeaderBytes == 58 && kRF64HeaderBytes + kExtraHeaderBytes == 94);

bool HasFact(const SWavOutputFormat& format) { return format.formatTag != kWavFormatPcm; }

struct SInfoText
{
    const char* id;
    const std::string* text;
};

// Rounds up to a multiple of 4: 5 bytes become 8, while 8 stay 8 and get no zero after them.
uint64_t PaddedTextSize(const std::string& text) { return (uint64_t(text.size()) + 3) & ~uint64_t(3); }

// An empty text counts 0 because WriteSubChunk skips it; the two must agree, or the trailer buffer
// would not match what is written into it.
uint64_t SubChunkSize(const std::string& text) { return text.empty() ? 0 : 8 + PaddedTextSize(text); }

// The sub-chunk of a non-empty text at p, its padding zeros included; returns the byte
// after it.
uint8_t* WriteSubChunk(uint8_t* p, const SInfoText& info)
{
    const std::string& text = *info.text;
    if (text.empty())
        return p;
    const uint32_t padded = uint32_t(PaddedTextSize(text));
    WriteTag(p, info.id);
    // The size field holds the padded length, so the zeros count as part of the text's chunk.
    WriteU32(p + 4, padded);
    std::memcpy(p + 8, text.data(), text.size());
    std::memset(p + 8 + text.size(), 0, padded - text.size());
    return p + 8 + padded;
}

// The format chunk, then for tags other than PCM the "fact" chunk, then the data chunk's
// header; the byte rate keeps its low 32 bits.
void WriteFormatAndData(uint8_t* out, const SWavOutputFormat& format, uint32_t dataSize)
{
    const bool fact = HasFact(format);
    const uint32_t fmtSize = fact ? kExtendedFmtSize : kCanonicalFmtSize;
    WriteTag(out, "fmt ");
    WriteU32(out + 4, fmtSize);
    uint8_t* body = out + kChunkHeaderBytes;
    WriteU16(body + kFmtTag, format.formatTag);
    WriteU16(body + kFmtChannels, format.channels);
    WriteU32(body + kFmtRate, format.rate);
    WriteU32(body + kFmtByteRate, format.BlockAlign() * format.rate);
    WriteU16(body + kFmtBlockAlign, format.BlockAlign());
    WriteU16(body + kFmtBits, format.bits);
    uint8_t* data = body + fmtSize;
    if (fact) {
        WriteU16(body + kFmtBasicBytes, 0);   // cbSize: nothing follows
        WriteTag(data, "fact");
        WriteU32(data + 4, 4);
        WriteU32(data + 8, uint32_t(std::min<uint64_t>(format.frames, kWavSizeUnknown)));
        data += kFactBytes;
    }
    WriteTag(data, "data");
    WriteU32(data + 4, dataSize);
}

}   // namespace

SWavOutputSizes GetWavOutputSizes(const SWavOutputFormat& format, const SWavInfoTexts& texts, uint64_t classicLimit)
{
    SWavOutputSizes sizes;
    sizes.dataSize = format.DataSize();
    uint64_t listSize = 4;
    for (const std::string* text : {&texts.inam, &texts.icop, &texts.icrd, &texts.ieng, &texts.isft, &texts.fact})
        listSize += SubChunkSize(*text);
    sizes.listSize = uint32_t(listSize);
    sizes.trailerSize = (sizes.dataSize & 1) + 8 + listSize + texts.chunks.size() + texts.lateChunksSize;
    const uint64_t extra = HasFact(format) ? kExtraHeaderBytes : 0;
    const uint64_t classicRiff = kCanonicalHeaderBytes + extra - 8 + sizes.dataSize + sizes.trailerSize;
    sizes.rf64 = classicRiff > classicLimit;
    sizes.headerSize = (sizes.rf64 ? kRF64HeaderBytes : kCanonicalHeaderBytes) + extra;
    sizes.riffSize = sizes.headerSize - 8 + sizes.dataSize + sizes.trailerSize;
    return sizes;
}

void WriteWavHeader(uint8_t* out, const SWavOutputFormat& format, const SWavOutputSizes& sizes)
{
    if (!sizes.rf64) {
        WriteTag(out, "RIFF");
        WriteU32(out + kRiffSizeAt, uint32_t(sizes.riffSize));
        WriteTag(out + kWaveTagAt, "WAVE");
        WriteFormatAndData(out + kFirstChunkAt, format, uint32_t(sizes.dataSize));
        return;
    }
    WriteTag(out, "RF64");
    WriteU32(out + kRiffSizeAt, kWavSizeUnknown);
    WriteTag(out + kWaveTagAt, "WAVE");
    WriteTag(out + kDs64At, "ds64");
    WriteU32(out + kDs64At + 4, kDs64BodyBytes);
    uint8_t* ds64 = out + kDs64At + kChunkHeaderBytes;
    StoreLittleEndian(ds64 + kDs64RiffSize, sizes.riffSize);
    StoreLittleEndian(ds64 + kDs64DataSize, sizes.dataSize);
    StoreLittleEndian(ds64 + kDs64SampleCount, format.frames);   // per channel
    WriteU32(ds64 + kDs64TableLength, 0);                        // no other chunk's size kept here
    WriteFormatAndData(out + kRF64FmtAt, format, kWavSizeUnknown);
}

void WriteWavTrailer(uint8_t* out, const SWavInfoTexts& texts, const SWavOutputSizes& sizes)
{
    // Chunks start at even offsets, so odd data needs this byte; the data size field leaves it
    // out, while riffSize counts it.
    if (sizes.dataSize & 1)
        *out++ = 0;
    // These must be the same six texts that GetWavOutputSizes adds up: one more here would write
    // past the end of the trailer buffer.
    const SInfoText infos[] = {
        {"INAM", &texts.inam}, {"ICOP", &texts.icop}, {"ICRD", &texts.icrd},
        {"IENG", &texts.ieng}, {"ISFT", &texts.isft}, {"fact", &texts.fact},
    };
    WriteTag(out, "LIST");
    WriteU32(out + 4, sizes.listSize);
    WriteTag(out + 8, "INFO");
    uint8_t* next = out + 12;
    for (const SInfoText& info : infos)
        next = WriteSubChunk(next, info);
    if (!texts.chunks.empty())
        std::memcpy(next, texts.chunks.data(), texts.chunks.size());
}

CWavWriter::~CWavWriter() { Discard(); }

int CWavWriter::Open(const std::string& path, const SWavOutputFormat& format, const SWavInfoTexts& texts,
                     uint64_t classicLimit, bool oneWrite)
{
    Discard();
    m_errno = 0;
    if (!m_file.Create(path))
        return Fail(errno);
    m_sizes = GetWavOutputSizes(format, texts, classicLimit);
    if (!oneWrite)
        Reserve();
    m_written = 0;
    static_assert(sizeof m_header >= kRF64HeaderBytes + kExtraHeaderBytes);
    WriteWavHeader(m_header, format, m_sizes);
    m_headerWritten = false;
    // The texts are short by design; carried chunks can make the trailer larger, so it is
    // let go once written.
    m_lateSize = texts.lateChunksSize;
    m_trailer.assign(size_t(m_sizes.trailerSize - m_lateSize), 0);
    WriteWavTrailer(m_trailer.data(), texts, m_sizes);
    m_trailerWritten = false;
    m_pending.clear();
    return 1;
}

// The file's blocks are asked for at once, beyond its end (the length still grows with
// what is written): its writes then find their blocks in place instead of reserving them
// page by page, and the outputs of a file of many channels, written by turns, each lie in
// one piece. A file system that cannot (FAT through FUSE) or a disk too full for it leaves
// the file as it was: the writes then go as they would have.
void CWavWriter::Reserve()
{
    if (m_sizes.FileSize() >= kReserveFrom)
        (void)fallocate(m_file.File().Descriptor(), FALLOC_FL_KEEP_SIZE, 0, off_t(m_sizes.FileSize()));
}

int CWavWriter::WriteData(const uint8_t* bytes, uint64_t count)
{
    if (!IsOpen())
        return 0;
    if (count > m_sizes.dataSize - m_written)
        return Fail(EINVAL);
    m_written += count;
    const bool last = m_written == m_sizes.dataSize;
    if (!last && m_pending.size() + count < kWriteBytes) {
        if (m_pending.capacity() == 0)   // a short output's gathering takes only what it needs
            m_pending.reserve(size_t(std::min(kWriteBytes, m_sizes.dataSize - m_written + count)));
        m_pending.insert(m_pending.end(), bytes, bytes + count);
        return 1;
    }
    if (!WriteParts(bytes, count, last && m_lateSize == 0 && !m_trailerWritten))
        return Fail(errno);
    return 1;
}

int CWavWriter::Finish() { return Complete() && Commit(); }

int CWavWriter::Complete(const std::vector<uint8_t>& lateChunks)
{
    if (!IsOpen())
        return 0;
    if (m_written != m_sizes.dataSize || lateChunks.size() != m_lateSize)
        return Fail(EINVAL);
    if (!m_trailerWritten && !WriteParts(nullptr, 0, true, &lateChunks))
        return Fail(errno);
    std::vector<uint8_t>().swap(m_trailer);
    std::vector<uint8_t>().swap(m_pending);
    if (!m_file.Close())   // delayed write errors show here
        return Fail(errno);
    m_completed = true;
    return 1;
}

int CWavWriter::Commit()
{
    if (!m_completed)
        return 0;
    // Cleared before the rename, so a second Commit returns 0 whatever the outcome of the first.
    m_completed = false;
    if (!m_file.Commit())
        return Fail(errno);
    return 1;
}

void CWavWriter::Discard()
{
    m_completed = false;
    std::vector<uint8_t>().swap(m_trailer);
    std::vector<uint8_t>().swap(m_pending);
    m_file.Discard();
}

int CWavWriter::Fail(int error)
{
    // A failure that left errno at 0 is reported as EIO, so 0 never stands for a recorded failure.
    m_errno = error != 0 ? error : EIO;
    Discard();
    return 0;
}

// The header and the trailer go out in the same call as the frames beside them.
int CWavWriter::WriteParts(const uint8_t* bytes, uint64_t count, bool withTrailer, const std::vector<uint8_t>* late)
{
    iovec parts[5];
    int n = 0;
    if (!m_headerWritten)
        parts[n++] = {m_header, size_t(m_sizes.headerSize)};
    if (!m_pending.empty())
        parts[n++] = {m_pending.data(), m_pending.size()};
    if (count > 0)
        parts[n++] = {const_cast<uint8_t*>(bytes), size_t(count)};
    if (withTrailer)
        parts[n++] = {m_trailer.data(), m_trailer.size()};
    if (withTrailer && late != nullptr && !late->empty())
        parts[n++] = {const_cast<uint8_t*>(late->data()), late->size()};
    if (!m_file.File().WriteAllParts(parts, n))
        return 0;
    m_pending.clear();
    m_headerWritten = true;
    m_trailerWritten = m_trailerWritten || withTrailer;
    return 1;
}
