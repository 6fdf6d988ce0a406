#pragma once
// CLogFile: the log file's byte format, one stored string in the archive form:
//   n < 255                 : byte n, then n bytes of text
//   n < 0xFFFE              : FF, u16 n, text
//   n < 0xFFFFFFFF          : FF FF FF, u32 n, text
//   otherwise               : FF FF FF FF FF FF FF, u64 n, text
// all little-endian, nothing after the text. On reading, FF FE FF introduces a string of
// 16-bit (UTF-16LE) code units whose count follows in the same prefix form; it is
// converted to UTF-8. Bytes after the string are ignored.
//
// Saving keeps a log whole whatever happens around it: Save reads only the tail it keeps,
// holds an exclusive flock on the file while it merges, and replaces the file by renaming
// a complete temporary file over it, so two programs saving at once keep both their lines
// and a save that fails (full disk, no permission, a folder) leaves the old file as it was.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CFile;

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
    // file cannot be opened or is not a regular file (a named pipe is never waited for);
    // otherwise as Decode. Never reads past what the file holds.
    static int Read(const std::string& path, std::string& text);

    // Reads the last `keep` units (bytes, or 16-bit code units of the wide form) of the
    // file's stored string, found through its stored length: only those bytes are read,
    // whatever the file's size. cut is set when the string holds more before them. Returns
    // 1 when the string was whole in the file; 0 when the file cannot be opened, is not a
    // regular file or ends before its stated length (text then holds the tail of what it
    // does hold); -1 when reading failed (errno tells why; text is empty).
    static int ReadTail(const std::string& path, uint64_t keep, std::string& text, bool& cut);
    // The same on an open file, whose length is the one its status gave at its opening.
    static int ReadTail(CFile& file, uint64_t keep, std::string& text, bool& cut);

    // False for a regular file that holds more than its stored string: one whose first
    // bytes, read as the length prefix, give a string (prefix included) that ends before
    // the file does, which no log of this program ever is. True for any other file: a log,
    // one cut at its end (its prefix included), an empty file, and a file that cannot be
    // opened or read or is not a regular file.
    static bool CanBeLog(const std::string& path);
    static bool CanBeLog(const CFile& file);

    // The text a log file keeps: text itself when it is at most limit characters long and
    // nothing was cut before it; otherwise "...Log Truncated..." and its last limit
    // characters.
    static std::string KeepTail(const std::string& text, bool cutBefore, uint64_t limit);

    struct SSave
    {
        std::string text;          // this run's lines, appended to the file's
        uint64_t limit = 1000;     // characters kept (KeepTail)
        bool continueOld = true;   // false: the file is replaced by this run's text alone
        // The earlier log to continue when the file does not exist (any more) at the save.
        std::string oldText;
        bool oldCut = false;
        // How long the save waits for another process to release its lock on the file.
        uint32_t lockWaitMs = 10000;
        // Asked while the save waits for the lock: true ends the wait at once (a signal
        // asked the program to end).
        std::function<bool()> stopWaiting;
    };
    // Saves the log into path: holding an exclusive flock on the file, reads the tail of
    // what it holds now, appends save.text, cuts to the limit, writes the result into a
    // temporary file in the same folder and renames it over the file (a symbolic link is
    // followed: its target is replaced). A file that is no log (CanBeLog) is never
    // replaced: the save fails with "not a log". Returns 1 on success; 0 when it failed,
    // with the reason in words in reason and the file as it was. A lock that another
    // process holds past save.lockWaitMs, or until save.stopWaiting says so, fails the
    // save with the reason "locked by another process".
    static int Save(const std::string& path, const SSave& save, std::string& reason);

    // Creates (or replaces) path holding text in the stored form. Returns 1 on success,
    // 0 when the file could not be created or written (a named pipe without a reader
    // cannot be opened, rather than holding the caller until one comes).
    static int Write(const std::string& path, const std::string& text);

    // UTF-16LE code units to UTF-8; a lone surrogate becomes '?'.
    static std::string Utf16ToUtf8(const uint8_t* data, size_t units);

private:
    // Parses the prefix at data. Returns false when it is cut short; otherwise sets the
    // offset of the text, its count of units and the bytes per unit (1 or 2).
    static bool ParsePrefix(const uint8_t* data, size_t size, size_t& offset, uint64_t& count, int& unitBytes);
    static bool ParseLength(const uint8_t* data, size_t size, size_t& offset, uint64_t& count, bool& wide);
};
