#include "LogFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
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

const char kTruncatedMark[] = "...Log Truncated...";

// Reads up to size bytes at offset; fewer only where the file ends. -1 on an error.
ssize_t ReadAt(int fd, uint8_t* data, size_t size, uint64_t offset)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}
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

int CLogFile::Read(const std::string& path, std::string& text)
{
    bool cut = false;
    return ReadTail(path, UINT64_MAX, text, cut) > 0 ? 1 : 0;
}

int CLogFile::ReadTail(const std::string& path, uint64_t keep, std::string& text, bool& cut)
{
    text.clear();
    cut = false;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const int result = ReadTail(fd, keep, text, cut);
    close(fd);
    return result;
}

// The prefix gives the stored length; the file's size says how much of it is really
// there. Only the kept tail is then read, so a log of gigabytes (or a damaged prefix
// claiming them) costs no more memory than the tail.
int CLogFile::ReadTail(int fd, uint64_t keep, std::string& text, bool& cut)
{
    text.clear();
    cut = false;
    struct stat info;
    if (fstat(fd, &info) != 0)
        return -1;
    if (!S_ISREG(info.st_mode))
        return 0;
    uint8_t prefix[kMaxPrefix];
    const ssize_t got = ReadAt(fd, prefix, sizeof prefix, 0);
    if (got < 0)
        return -1;
    size_t offset = 0;
    uint64_t count = 0;
    int unitBytes = 1;
    if (!ParsePrefix(prefix, static_cast<size_t>(got), offset, count, unitBytes))
        return 0;
    const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
    const uint64_t available = fileSize > offset ? (fileSize - offset) / unitBytes : 0;
    const bool whole = count <= available;
    const uint64_t units = whole ? count : available;
    const uint64_t first = units > keep ? units - keep : 0;
    const uint64_t bytes = (units - first) * unitBytes;
    if (bytes > SIZE_MAX / 2)
        return -1;
    std::vector<uint8_t> tail(static_cast<size_t>(bytes));
    const ssize_t read = ReadAt(fd, tail.data(), tail.size(), offset + first * unitBytes);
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
bool CLogFile::CanBeLog(int fd)
{
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return true;
    uint8_t prefix[kMaxPrefix];
    const ssize_t got = ReadAt(fd, prefix, sizeof prefix, 0);
    size_t offset = 0;
    uint64_t count = 0;
    int unitBytes = 1;
    if (got <= 0 || !ParsePrefix(prefix, static_cast<size_t>(got), offset, count, unitBytes))
        return true;
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    return count >= (size - offset + unitBytes - 1) / unitBytes;   // in units, rounded up
}

bool CLogFile::CanBeLog(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool log = CanBeLog(fd);
    close(fd);
    return log;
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
    std::FILE* file = OpenNoWait(path, true);
    if (file == nullptr)
        return 0;
    const std::string bytes = Encode(text);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed ? 1 : 0;
}
