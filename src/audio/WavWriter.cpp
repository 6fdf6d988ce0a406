#include "WavWriter.h"

#include "WavFormat.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// The RF64 header: "RF64" size "WAVE", "ds64" with its 28-byte body (RIFF size, data size,
// sample count, table length), then the canonical format chunk and the data chunk's header.
constexpr uint32_t kDs64At = 12;
constexpr uint32_t kDs64BodyBytes = 28;
constexpr uint32_t kDs64RiffSize = 0;
constexpr uint32_t kDs64SampleCount = 16;
constexpr uint32_t kDs64TableLength = 24;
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

uint64_t PaddedTextSize(const std::string& text) { return (uint64_t(text.size()) + 3) & ~uint64_t(3); }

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

// A name in the destination's folder that no output takes: outputs end in ".WAV", this
// one in a counter after ".part". A name too long for the folder falls back to a short one.
std::string TempPathBeside(const std::string& path, unsigned attempt)
{
    static std::atomic<unsigned> s_counter{0};
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = path.substr(folder.size());
    static const long s_pid = long(getpid());
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".part-%ld-%u-%u", s_pid, s_counter++, attempt);
    constexpr size_t kNameMax = 255;
    if (1 + name.size() + std::strlen(suffix) <= kNameMax)
        return folder + "." + name + suffix;
    return folder + ".duosplit" + suffix;
}

}  // namespace

SWavOutputSizes GetWavOutputSizes(const SWavOutputFormat& format, const SWavInfoTexts& texts,
                                  uint64_t classicLimit)
{
    SWavOutputSizes sizes;
    sizes.dataSize = format.DataSize();
    uint64_t listSize = 4;
    for (const std::string* text : {&texts.inam, &texts.icop, &texts.icrd, &texts.ieng, &texts.isft, &texts.fact})
        listSize += SubChunkSize(*text);
    sizes.listSize = uint32_t(listSize);
    sizes.trailerSize = (sizes.dataSize & 1) + 8 + listSize + texts.chunks.size();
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
    WriteU32(ds64 + kDs64TableLength, 0);              // no other chunk's size kept here
    WriteFormatAndData(out + kRF64FmtAt, format, kWavSizeUnknown);
}

void WriteWavTrailer(uint8_t* out, const SWavInfoTexts& texts, const SWavOutputSizes& sizes)
{
    if (sizes.dataSize & 1)
        *out++ = 0;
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

CWavWriter::~CWavWriter()
{
    Discard();
}

int CWavWriter::Open(const std::string& path, const SWavOutputFormat& format, const SWavInfoTexts& texts,
                     uint64_t classicLimit)
{
    Discard();
    m_errno = 0;
    for (unsigned attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
        m_tempPath = TempPathBeside(path, attempt);
        m_fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        m_tempPath.clear();
        return Fail(errno);
    }
    m_path = path;
    m_sizes = GetWavOutputSizes(format, texts, classicLimit);
    m_written = 0;
    static_assert(sizeof m_header >= kRF64HeaderBytes + kExtraHeaderBytes);
    WriteWavHeader(m_header, format, m_sizes);
    m_headerWritten = false;
    // The texts are short by design; carried chunks can make the trailer larger, so it is
    // let go once written.
    m_trailer.assign(size_t(m_sizes.trailerSize), 0);
    WriteWavTrailer(m_trailer.data(), texts, m_sizes);
    m_trailerWritten = false;
    return 1;
}

int CWavWriter::WriteData(const uint8_t* bytes, uint64_t count)
{
    if (m_fd < 0)
        return 0;
    if (count > m_sizes.dataSize - m_written)
        return Fail(EINVAL);
    if (!WriteParts(bytes, count, !m_trailerWritten && m_written + count == m_sizes.dataSize))
        return Fail(errno);
    m_written += count;
    return 1;
}

int CWavWriter::Finish()
{
    return Complete() && Commit();
}

int CWavWriter::Complete()
{
    if (m_fd < 0)
        return 0;
    if (m_written != m_sizes.dataSize)
        return Fail(EINVAL);
    if (!m_trailerWritten && !WriteParts(nullptr, 0, true))
        return Fail(errno);
    std::vector<uint8_t>().swap(m_trailer);
    const int closed = ::close(m_fd);   // delayed write errors show here
    m_fd = -1;
    if (closed != 0)
        return Fail(errno);
    m_completed = true;
    return 1;
}

int CWavWriter::Commit()
{
    if (!m_completed)
        return 0;
    m_completed = false;
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0)
        return Fail(errno);
    m_tempPath.clear();
    return 1;
}

void CWavWriter::Discard()
{
    m_completed = false;
    std::vector<uint8_t>().swap(m_trailer);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

int CWavWriter::Fail(int error)
{
    m_errno = error != 0 ? error : EIO;
    Discard();
    return 0;
}

// A transfer that stops part way (a full disk, an error) is a failure, never a short file.
// One call takes the parts in order and may stop anywhere in them; the rest goes again.
int CWavWriter::WriteParts(const uint8_t* bytes, uint64_t count, bool withTrailer)
{
    constexpr uint64_t kMaxCall = uint64_t(1) << 30;
    iovec parts[3];
    int n = 0;
    if (!m_headerWritten)
        parts[n++] = {m_header, size_t(m_sizes.headerSize)};
    const size_t now = size_t(std::min(count, kMaxCall));   // a larger count goes on below
    if (now > 0)
        parts[n++] = {const_cast<uint8_t*>(bytes), now};
    const bool trailerNow = withTrailer && now == count;
    if (trailerNow)
        parts[n++] = {m_trailer.data(), m_trailer.size()};
    iovec* next = parts;
    while (n > 0) {
        const ssize_t put = ::writev(m_fd, next, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put == 0)
            errno = EIO;   // no progress and no error: give up rather than spin
        if (put <= 0)
            return 0;
        size_t done = size_t(put);
        while (n > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --n;
        }
        if (n > 0) {
            next->iov_base = static_cast<uint8_t*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    m_headerWritten = true;
    m_trailerWritten = m_trailerWritten || trailerNow;
    return now == count || WriteParts(bytes + now, count - now, withTrailer);
}
