#pragma once
// CLogFile: the log file's byte format, one stored string in the archive form:
//   n < 255                 : byte n, then n bytes of text
//   n < 0xFFFE              : FF, u16 n, text
//   n < 0xFFFFFFFF          : FF FF FF, u32 n, text
//   otherwise               : FF FF FF FF FF FF FF, u64 n, text
// all little-endian, nothing after the text. On reading, FF FE FF introduces a string of
// 16-bit (UTF-16LE) code units whose count follows in the same prefix form; it is
// converted to UTF-8. Bytes after the string are ignored.
#include <cstddef>
#include <cstdint>
#include <string>

class CLogFile
{
public:
    // The stored form of text.
    static std::string Encode(const std::string& text);

    // Reads one stored string from data. Returns 1 when the string was whole. Returns 0
    // when the data ends early: text then holds what the data did hold of it (empty when
    // even the length prefix is cut), so a damaged file gives what it can.
    static int Decode(const uint8_t* data, size_t size, std::string& text);

    // Reads the file's stored string into text. Returns 0, with text empty, when the
    // file cannot be opened; otherwise as Decode. Never reads past what the file holds,
    // and never waits: a named pipe gives what it holds at once (nothing without a writer).
    static int Read(const std::string& path, std::string& text);

    // Creates (or replaces) path holding text in the stored form. Returns 1 on success,
    // 0 when the file could not be created or written (a named pipe without a reader
    // cannot be opened, rather than holding the caller until one comes).
    static int Write(const std::string& path, const std::string& text);

    // UTF-16LE code units to UTF-8; a lone surrogate becomes '?'.
    static std::string Utf16ToUtf8(const uint8_t* data, size_t units);

private:
    // Parses the prefix at data. Returns false when it is cut short; otherwise sets the
    // offset of the text, its count of units and the bytes per unit (1 or 2).
    static bool ParsePrefix(const uint8_t* data, size_t size, size_t& offset, uint64_t& count,
                            int& unitBytes);
    static bool ParseLength(const uint8_t* data, size_t size, size_t& offset, uint64_t& count,
                            bool& wide);
};
