#include "LogFile.h"

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {
uint64_t ReadLe(const uint8_t* p, int bytes)
{
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

void AppendLe(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * i) & 0xFF);
}

struct SFileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, SFileCloser>;

// Opens without waiting: a named pipe would otherwise hold the program until some other
// process opened its far end (for reading, a writer; for writing, a reader, and with none
// the open fails). Reads then take what is there; writes wait as usual once open.
std::FILE* OpenNoWait(const std::string& path, bool forWriting)
{
    const int flags = forWriting ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    if (forWriting)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = fdopen(fd, forWriting ? "wb" : "rb");
    if (file == nullptr)
        close(fd);
    return file;
}

// The longest prefix: FF FE FF (wide mark), then FF FF FF FF FF FF FF and a u64.
constexpr size_t kMaxPrefix = 3 + 7 + 8;
}   // namespace

std::string CLogFile::Encode(const std::string& text)
{
    const uint64_t n = text.size();
    std::string out;
    if (n < 0xFF) {
        AppendLe(out, n, 1);
    } else if (n < 0xFFFE) {
        out += '\xFF';
        AppendLe(out, n, 2);
    } else if (n < 0xFFFFFFFF) {
        out += "\xFF\xFF\xFF";
        AppendLe(out, n, 4);
    } else {
        out.append(7, '\xFF');
        AppendLe(out, n, 8);
    }
    return out + text;
}

// One length in the prefix form, starting at offset; wide is set when the 16-bit field
// holds the 0xFFFE mark instead of a length.
bool CLogFile::ParseLength(const uint8_t* data, size_t size, size_t& offset, uint64_t& count,
                           bool& wide)
{
    wide = false;
    if (size - offset < 1)
        return false;
    count = data[offset++];
    if (count < 0xFF)
        return true;
    if (size - offset < 2)
        return false;
    count = ReadLe(data + offset, 2);
    offset += 2;
    if (count == 0xFFFE) {
        wide = true;
        return true;
    }
    if (count < 0xFFFF)
        return true;
    if (size - offset < 4)
        return false;
    count = ReadLe(data + offset, 4);
    offset += 4;
    if (count < 0xFFFFFFFF)
        return true;
    if (size - offset < 8)
        return false;
    count = ReadLe(data + offset, 8);
    offset += 8;
    return true;
}

bool CLogFile::ParsePrefix(const uint8_t* data, size_t size, size_t& offset, uint64_t& count,
                           int& unitBytes)
{
    offset = 0;
    unitBytes = 1;
    bool wide = false;
    if (!ParseLength(data, size, offset, count, wide))
        return false;
    if (!wide)
        return true;
    unitBytes = 2;
    bool wideAgain = false;   // a second mark has no meaning here: it reads as the length
    if (!ParseLength(data, size, offset, count, wideAgain))
        return false;
    if (wideAgain)
        count = 0xFFFE;
    return true;
}

std::string CLogFile::Utf16ToUtf8(const uint8_t* data, size_t units)
{
    std::string out;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = static_cast<uint32_t>(ReadLe(data + 2 * i, 2));
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const uint32_t low = static_cast<uint32_t>(ReadLe(data + 2 * (i + 1), 2));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            out += '?';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

int CLogFile::Decode(const uint8_t* data, size_t size, std::string& text)
{
    text.clear();
    size_t offset = 0;
    uint64_t count = 0;
    int unitBytes = 1;
    if (!ParsePrefix(data, size, offset, count, unitBytes))
        return 0;
    const uint64_t available = (size - offset) / unitBytes;   // a cut half unit is dropped
    const bool whole = count <= available;
    const size_t units = static_cast<size_t>(whole ? count : available);
    if (unitBytes == 1)
        text.assign(reinterpret_cast<const char*>(data + offset), units);
    else
        text = Utf16ToUtf8(data + offset, units);
    return whole ? 1 : 0;
}

// Reads only the prefix and then as many bytes as it states, so that a damaged prefix
// claiming gigabytes costs no more than the file's real size.
int CLogFile::Read(const std::string& path, std::string& text)
{
    text.clear();
    FilePtr file(OpenNoWait(path, false));
    if (!file)
        return 0;
    std::vector<uint8_t> bytes(kMaxPrefix);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    size_t offset = 0;
    uint64_t count = 0;
    int unitBytes = 1;
    if (ParsePrefix(bytes.data(), bytes.size(), offset, count, unitBytes)) {
        const uint64_t most = (UINT64_MAX - offset) / unitBytes;   // no wrap on a wild count
        const uint64_t wanted = count > most ? UINT64_MAX : offset + count * unitBytes;
        uint8_t chunk[65536];
        while (bytes.size() < wanted) {
            const uint64_t left = wanted - bytes.size();
            const size_t got = std::fread(chunk, 1, left < sizeof chunk ? left : sizeof chunk,
                                          file.get());
            if (got == 0)
                break;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
    }
    return Decode(bytes.data(), bytes.size(), text);
}

int CLogFile::Write(const std::string& path, const std::string& text)
{
    std::FILE* file = OpenNoWait(path, true);
    if (file == nullptr)
        return 0;
    const std::string bytes = Encode(text);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed ? 1 : 0;
}
