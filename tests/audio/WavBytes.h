#pragma once
// Test helpers: RIFF WAVE images built byte by byte, and a temporary folder.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ByteBuffer.h"

using Bytes = std::vector<uint8_t>;

// A whole file's bytes, written or read back.
inline void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

inline Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void PutU16(Bytes& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void PutU32(Bytes& b, size_t at, uint32_t v)
{
    PutU16(b, at, v);
    PutU16(b, at + 2, v >> 16);
}
inline void PutTag(Bytes& b, size_t at, const char* tag)
{
    for (size_t i = 0; i < 4; ++i)
        b[at + i] = uint8_t(tag[i]);
}

// The fields of a header as a file states them; the payload follows the data chunk header.
struct SWavHeader
{
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint16_t blockAlign = 4;
    uint16_t formatTag = 1;
    uint32_t fmtSize = 16;   // bytes after the first 36 are zero unless the test sets them
};

// "RIFF" size "WAVE" "fmt " fmtSize ... "data" dataSize payload. dataSize defaults to the
// payload's size.
inline Bytes MakeWav(const SWavHeader& h, const Bytes& payload, int64_t dataSize = -1)
{
    const size_t dataTag = 20 + size_t(h.fmtSize);
    const size_t frames = std::max<size_t>(dataTag, 36) + 8;
    Bytes b(frames + payload.size(), 0);
    PutTag(b, 0, "RIFF");
    PutTag(b, 8, "WAVE");
    PutTag(b, 12, "fmt ");
    PutU32(b, 16, h.fmtSize);
    PutU16(b, 20, h.formatTag);
    PutU16(b, 22, h.channels);
    PutU32(b, 24, h.rate);
    PutU32(b, 28, h.rate * h.blockAlign);
    PutU16(b, 32, h.blockAlign);
    PutU16(b, 34, h.bits);
    PutTag(b, dataTag, "data");
    PutU32(b, dataTag + 4, dataSize < 0 ? uint32_t(payload.size()) : uint32_t(dataSize));
    for (size_t i = 0; i < payload.size(); ++i)
        b[frames + i] = payload[i];
    PutU32(b, 4, uint32_t(b.size() - 8));
    return b;
}

// One chunk of a walked layout: its ID, its body and the size its header states (the
// body's size unless given). An odd body is followed by a pad byte.
struct SChunk
{
    const char* id;
    Bytes body;
    int64_t size = -1;
};

// The body of a "fmt " chunk: the 16 basic bytes, or 40 for the extensible tag with
// subTag as the first two bytes of its sub-format GUID. blockAlign is channels * the bytes
// that hold one sample (bits rounded up to whole bytes).
inline Bytes FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t subTag = 0)
{
    Bytes b(tag == 0xFFFE ? 40 : 16, 0);
    const uint16_t blockAlign = uint16_t(channels * ((bits + 7) / 8));
    PutU16(b, 0, tag);
    PutU16(b, 2, channels);
    PutU32(b, 4, rate);
    PutU32(b, 8, rate * blockAlign);
    PutU16(b, 12, blockAlign);
    PutU16(b, 14, bits);
    if (tag == 0xFFFE) {
        PutU16(b, 16, 22);
        PutU16(b, 18, bits);
        PutU16(b, 24, subTag);
        const uint8_t guidTail[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        std::copy(std::begin(guidTail), std::end(guidTail), b.begin() + 26);
    }
    return b;
}

// riffId ("RIFF", "RF64", "BW64") size "WAVE" and the chunks in order; the size at 4 is the
// file's size minus 8 unless riffSize is given.
inline Bytes MakeChunkedWav(const char* riffId, std::initializer_list<SChunk> chunks, int64_t riffSize = -1)
{
    Bytes b(12, 0);
    PutTag(b, 0, riffId);
    PutTag(b, 8, "WAVE");
    for (const SChunk& c : chunks) {
        const size_t at = b.size();
        b.resize(at + 8);
        PutTag(b, at, c.id);
        PutU32(b, at + 4, c.size < 0 ? uint32_t(c.body.size()) : uint32_t(c.size));
        b.insert(b.end(), c.body.begin(), c.body.end());
        if (c.body.size() % 2)
            b.push_back(0);
    }
    PutU32(b, 4, riffSize < 0 ? uint32_t(b.size() - 8) : uint32_t(riffSize));
    return b;
}

// The body of an RF64 "ds64" chunk stating the given data size (the RIFF size and the
// sample count are filled alike; the reader uses only the data size).
inline Bytes Ds64Body(uint64_t dataSize)
{
    Bytes b(28, 0);
    for (int i = 0; i < 8; ++i) {
        b[size_t(i)] = uint8_t((dataSize + 36) >> (8 * i));
        b[size_t(8 + i)] = uint8_t(dataSize >> (8 * i));
    }
    return b;
}

inline void ToBuffer(const Bytes& bytes, CByteBuffer& buffer)
{
    if (!buffer.SetSize(uint32_t(bytes.size())))
        return;   // the test then fails on the empty buffer
    std::copy(bytes.begin(), bytes.end(), buffer.data);
}

inline Bytes FromBuffer(const CByteBuffer& buffer) { return Bytes(buffer.data, buffer.data + buffer.size); }

// A fresh folder under the system's temporary folder, removed with its contents.
class CTempFolder
{
public:
    CTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "duosplit-audio-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~CTempFolder() { std::filesystem::remove_all(m_path); }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
