#pragma once
// Test helpers: RIFF WAVE images built byte by byte, and a temporary folder.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ByteBuffer.h"

using Bytes = std::vector<uint8_t>;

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
    uint32_t fmtSize = 16;  // bytes after the first 36 are zero unless the test sets them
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

inline void ToBuffer(const Bytes& bytes, CByteBuffer& buffer)
{
    buffer.SetSize(uint32_t(bytes.size()));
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
