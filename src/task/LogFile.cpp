#include "LogFile.h"

#include "File.h"
#include "LittleEndian.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <vector>

namespace {
// Opens without waiting: a named pipe would otherwise hold the program until some other
// process opened its far end (for writing, a reader, and with none the open fails).
// Writes then wait as usual once open.
int CreateNoWait(CFile& file, const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return 0;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return file.Attach(fd);
}

// The longest prefix: FF FE FF (wide mark), then FF FF FF FF FF FF FF and a u64.
constexpr size_t kMaxPrefix = 3 + 7 + 8;

const char kTruncatedMark[] = "...Log Truncated...";
}   // namespace

std::string CLogFile::Encode(const std::string& text)
{
    const uint64_t n = text.size();
    uint8_t prefix[kMaxPrefix];
    size_t size = 0;
    if (n < 0xFF) {
        prefix[size++] = uint8_t(n);
    } else if (n < 0xFFFE) {
        prefix[size++] = 0xFF;
        WriteU16(prefix + size, uint32_t(n));
        size += 2;
    } else if (n < 0xFFFFFFFF) {
        std::memset(prefix, 0xFF, 3);
        WriteU32(prefix + 3, uint32_t(n));
        size = 7;
    } else {
        std::memset(prefix, 0xFF, 7);
        WriteU64(prefix + 7, n);
        size = 15;
    }
    return std::string(reinterpret_cast<const char*>(prefix), size) + text;
}

// One length in the prefix form, starting at offset; wide is set when the 16-bit field
// holds the 0xFFFE mark instead of a length.
bool CLogFile::ParseLength(const uint8_t* data, size_t size, size_t& offset, uint64_t& count, bool& wide)
{
    wide = false;
    if (size - offset < 1)
        return false;
    count = data[offset++];
    if (count < 0xFF)
        return true;
    if (size - offset < 2)
        return false;
    count = ReadU16(data + offset);
    offset += 2;
    if (count == 0xFFFE) {
        wide = true;
        return true;
    }
    if (count < 0xFFFF)
        return true;
    if (size - offset < 4)
        return false;
    count = ReadU32(data + offset);
    offset += 4;
    if (count < 0xFFFFFFFF)
        return true;
    if (size - offset < 8)
        return false;
    count = ReadU64(data + offset);
    offset += 8;
    return true;
}

bool CLogFile::ParsePrefix(const uint8_t* data, size_t size, size_t& offset, uint64_t& count, int& unitBytes)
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
        uint32_t c = ReadU16(data + 2 * i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const uint32_t low = ReadU16(data + 2 * (i + 1));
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

int CLogFile::Read(const std::string& path, std::string& text)
{
    bool cut = false;
    return ReadTail(path, UINT64_MAX, text, cut) > 0 ? 1 : 0;
}

int CLogFile::ReadTail(const std::string& path, uint64_t keep, std::string& text, bool& cut)
{
    text.clear();
    cut = false;
    CFile file;
    if (!file.OpenRead(path))
        return 0;
    return ReadTail(file, keep, text, cut);
}

// The prefix gives the stored length; the file's size says how much of it is really
// there. Only the kept tail is then read, so a log of gigabytes (or a damaged prefix
// claiming them) costs no more memory than the tail.
int CLogFile::ReadTail(CFile& file, uint64_t keep, std::string& text, bool& cut)
{
    text.clear();
    cut = false;
    if (!file.IsRegularFile())
        return 0;
    uint8_t prefix[kMaxPrefix];
    const int64_t got = file.ReadUpTo(0, prefix, sizeof prefix);
    if (got < 0)
        return -1;
    size_t offset = 0;
    uint64_t count = 0;
    int unitBytes = 1;
    if (!ParsePrefix(prefix, static_cast<size_t>(got), offset, count, unitBytes))
        return 0;
    const uint64_t fileSize = file.GetOpenLength();
    const uint64_t available = fileSize > offset ? (fileSize - offset) / unitBytes : 0;
    const bool whole = count <= available;
    const uint64_t units = whole ? count : available;
    const uint64_t first = units > keep ? units - keep : 0;
    const uint64_t bytes = (units - first) * unitBytes;
    if (bytes > SIZE_MAX / 2)
        return -1;
    std::vector<uint8_t> tail(static_cast<size_t>(bytes));
    const int64_t read = file.ReadUpTo(offset + first * unitBytes, tail.data(), tail.size());
    if (read < 0)
        return -1;
    const size_t readUnits = static_cast<size_t>(read) / unitBytes;   // the file shrank: less
    if (unitBytes == 1)
        text.assign(reinterpret_cast<const char*>(tail.data()), readUnits);
    else
        text = Utf16ToUtf8(tail.data(), readUnits);
    cut = first > 0;
    return whole && static_cast<size_t>(read) == tail.size() ? 1 : 0;
}

// A text file's first byte read as a length ('#' is 35) ends its string long before the
// file ends; a log only ever ends at its string's end, or before it when it was cut.
bool CLogFile::CanBeLog(const CFile& file)
{
    if (!file.IsRegularFile() || file.GetOpenLength() == 0)
        return true;
    uint8_t prefix[kMaxPrefix];
    const int64_t got = file.ReadUpTo(0, prefix, sizeof prefix);
    size_t offset = 0;
    uint64_t count = 0;
    int unitBytes = 1;
    if (got <= 0 || !ParsePrefix(prefix, static_cast<size_t>(got), offset, count, unitBytes))
        return true;
    const uint64_t size = file.GetOpenLength();
    return count >= (size - offset + unitBytes - 1) / unitBytes;   // in units, rounded up
}

bool CLogFile::CanBeLog(const std::string& path)
{
    CFile file;
    return !file.OpenRead(path) || CanBeLog(file);
}

std::string CLogFile::KeepTail(const std::string& text, bool cutBefore, uint64_t limit)
{
    if (!cutBefore && text.size() <= limit)
        return text;
    const size_t from = text.size() > limit ? static_cast<size_t>(text.size() - limit) : 0;
    return kTruncatedMark + text.substr(from);
}

int CLogFile::Write(const std::string& path, const std::string& text)
{
    CFile file;
    if (!CreateNoWait(file, path))
        return 0;
    const std::string bytes = Encode(text);
    const int written = file.WriteAll(bytes.data(), bytes.size());
    const int closed = file.Close();
    return written && closed ? 1 : 0;
}
