// The log file's byte format: the length prefixes, the 16-bit form, damaged files.
#include "LogFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Spells stored strings out byte by byte and compares them with what CLogFile encodes, decodes and
// reads from files. A prefix gives the length, in one, three or seven bytes as written here and in
// up to fifteen as read, and a marker of FF FE FF starts the 16-bit form, which comes back as
// UTF-8. Decoding gives 1 when the announced string is there in full; with 0 the text still holds
// what could be read. Many outputs start as "stale", so that one left untouched is noticed.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// The size goes along with the pointer, so zero bytes count as data and a cut string ends where
// the test cut it.
int Decode(const std::string& bytes, std::string& text)
{
    return CLogFile::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), text);
}

TEST(LogFile, LengthPrefixByTextLength)
{
    // The lengths lie on both sides of each change of form. Numbers are stored low byte first: 344
    // is 0x158 and gives 58 01, 70000 is 0x11170 and gives 70 11 01 00.
    const struct
    {
        size_t length;
        std::string prefix;
    } cases[] = {
        {0, Bytes({0x00})},
        {200, Bytes({200})},
        {254, Bytes({0xFE})},
        // from 255 on: FF and a 16-bit length
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {344, Bytes({0xFF, 0x58, 0x01})},
        {64019, Bytes({0xFF, 0x13, 0xFA})},
        {65533, Bytes({0xFF, 0xFD, 0xFF})},
        // from 65534 on: FF FF FF and a 32-bit length (FFFE marks the 16-bit form)
        {65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // A last letter unlike the others shows a text that lost or shifted its end; an empty
        // string has no last letter to set.
        if (!text.empty())
            text.back() = 'z';
        const std::string stored = CLogFile::Encode(text);
        EXPECT_EQ(c.prefix, stored.substr(0, c.prefix.size()));
        EXPECT_EQ(c.prefix.size() + c.length, stored.size());   // nothing after the text
        std::string back;
        EXPECT_EQ(1, Decode(stored, back));
        EXPECT_EQ(text, back);
    }
}

TEST(LogFile, SixteenBitFormIsConvertedToUtf8)
{
    // The count is in 16-bit units, not bytes: "short" announces 3 and has 6 bytes. The units D83D
    // DE00 join into one character of four UTF-8 bytes, while D83D without its partner becomes a
    // question mark and the unit after it is kept.
    const struct
    {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"short", Bytes({0xFF, 0xFE, 0xFF, 3, 'a', 0, 'b', 0, 0xE9, 0}), "ab\xC3\xA9"},
        {"16-bit count", Bytes({0xFF, 0xFE, 0xFF, 0xFF, 1, 0, 0x20, 0xAC}), "\xEA\xB0\xA0"},
        {"surrogate pair", Bytes({0xFF, 0xFE, 0xFF, 2, 0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},
        {"lone surrogate", Bytes({0xFF, 0xFE, 0xFF, 2, 0x3D, 0xD8, 'x', 0}), "?x"},
        {"empty", Bytes({0xFF, 0xFE, 0xFF, 0}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        EXPECT_EQ(1, Decode(c.bytes, text));
        EXPECT_EQ(c.text, text);
    }
    std::string longText;
    // After the marker the count widens by the same steps as a plain length: FF leads to 16 bits,
    // and FF FF there leads to 32. The 70000 units take 140000 bytes.
    std::string stored = Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00});
    for (int i = 0; i < 70000; ++i)
        stored += Bytes({'q', 0});
    EXPECT_EQ(1, Decode(stored, longText));
    EXPECT_EQ(std::string(70000, 'q'), longText);
}

// A damaged or foreign file gives what it holds and never more than its bytes.
TEST(LogFile, ShortAndGarbageData)
{
    // "Hello" shows how foreign data is read: 'H' is 72 and is taken for the length, so four of 72
    // bytes are found and the result is 0. The wild count is the largest 64-bit value, to which
    // not even the size of the prefix can be added without wrapping round. A 16-bit unit with only
    // one of its bytes is dropped.
    const struct
    {
        const char* what;
        std::string bytes;
        int result;
        std::string text;
    } cases[] = {
        {"empty file", "", 0, ""},
        {"cut 16-bit length", Bytes({0xFF, 0x10}), 0, ""},
        {"cut 32-bit length", Bytes({0xFF, 0xFF, 0xFF, 1, 2}), 0, ""},
        {"text ends early", Bytes({5, 'a', 'b'}), 0, "ab"},
        {"claims 4 GB", Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'h', 'i'}), 0, "hi"},
        {"64-bit count", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 'k'}), 1, "k"},
        {"wild 64-bit count",
         Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'k'}), 0,
         "k"},
        {"16-bit form cut mid-unit", Bytes({0xFF, 0xFE, 0xFF, 2, 'a', 0, 'b'}), 0, "a"},
        {"16-bit form without its count", Bytes({0xFF, 0xFE, 0xFF}), 0, ""},
        {"bytes after the string are ignored", Bytes({2, 'o', 'k', 'x', 'y'}), 1, "ok"},
        {"plain text file", "Hello", 0, "ello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "stale";
        EXPECT_EQ(c.result, Decode(c.bytes, text));
        EXPECT_EQ(c.text, text);
    }
}

TEST(LogFile, ReadAndWriteFiles)
{
    CTempFolder folder;
    std::string text = "stale";
    // A missing file also clears the text, so a caller cannot mistake an earlier content for this
    // file's.
    EXPECT_EQ(0, CLogFile::Read(folder.File("missing.log"), text));
    EXPECT_EQ("", text);

    const std::string path = folder.File("a.log");
    ASSERT_EQ(1, CLogFile::Write(path, std::string(344, 'L')));
    // 344 bytes of text after a prefix of three.
    EXPECT_EQ(347u, std::filesystem::file_size(path));
    EXPECT_EQ(1, CLogFile::Read(path, text));
    EXPECT_EQ(std::string(344, 'L'), text);

    // a prefix claiming 4 GB over a small file reads what is there
    std::ofstream(path, std::ios::binary) << Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}) << "tail";
    EXPECT_EQ(0, CLogFile::Read(path, text));
    EXPECT_EQ("tail", text);

    // Write does not make missing folders; it reports the failure.
    EXPECT_EQ(0, CLogFile::Write(folder.File("no/such/folder.log"), "x"));
}

// A file is taken for a log when its stored string, prefix included, reaches its end.
TEST(LogFile, CanBeLogWhenTheStoredLengthReachesTheEnd)
{
    CTempFolder folder;
    // 300 needs the three-byte prefix, 303 bytes in all. The cut to 100 therefore leaves 97
    // letters, and the cut to 2 leaves half of the length.
    const std::string log300 = CLogFile::Encode(std::string(300, 'L'));
    // The first byte decides for the foreign files. '#' is 35, so a stored string would end after
    // 36 bytes, but the text file has 208; 0x89 is 137, so the picture would have to end after 138
    // and has 508.
    const struct
    {
        const char* what;
        std::string bytes;
        bool log;
    } cases[] = {
        // what this program writes, and what is left of it when cut at its end
        {"empty", "", true},
        {"an empty log", Bytes({0}), true},
        {"a short log", CLogFile::Encode("abc"), true},
        {"a 16-bit length", log300, true},
        {"cut in its text", log300.substr(0, 100), true},
        {"cut in its prefix", log300.substr(0, 2), true},
        {"the wide form", Bytes({0xFF, 0xFE, 0xFF, 2, 'a', 0, 'b', 0}), true},
        {"the wide form cut in a unit", Bytes({0xFF, 0xFE, 0xFF, 2, 'a', 0, 'b'}), true},
        {"a length claiming gigabytes", Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}) + "tail", true},
        // anything more than its stored string
        {"a byte past the text", CLogFile::Encode("abc") + "x", false},
        {"the wide form with a byte more", Bytes({0xFF, 0xFE, 0xFF, 1, 'a', 0, 'b'}), false},
        {"a text file", "# notes\n" + std::string(200, 'n'), false},
        {"a picture", Bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10}) + std::string(500, '\0'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.File("file");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(c.log, CLogFile::CanBeLog(path));
    }
    // A missing file has to pass, or a first save could not create the log.
    EXPECT_TRUE(CLogFile::CanBeLog(folder.File("missing.log")));
    EXPECT_TRUE(CLogFile::CanBeLog(folder.Path()));   // a folder: the save says why it fails
}

// Only the kept end of the stored string is read: the stored length says where it is.
TEST(LogFile, ReadTailKeepsTheEndOfTheStoredString)
{
    CTempFolder folder;
    const std::string path = folder.File("tail.log");
    // The tail is counted back from the end of the stored string, not of the file: "abcXYZ" with
    // length 3 and keep 2 gives "bc". When the file ends before its length, the count starts at
    // the last byte there is, and the result is 0. In the 16-bit form keep counts units, so 2 of
    // them give three bytes of UTF-8.
    const struct
    {
        const char* what;
        std::string bytes;
        uint64_t keep;
        int result;
        std::string text;
        bool cut;
    } cases[] = {
        {"shorter than kept", Bytes({6}) + "abcdef", 10, 1, "abcdef", false},
        {"exactly kept", Bytes({6}) + "abcdef", 6, 1, "abcdef", false},
        {"longer than kept", Bytes({6}) + "abcdef", 3, 1, "def", true},
        {"bytes after the string", Bytes({3}) + "abcXYZ", 2, 1, "bc", true},
        {"ends before its length", Bytes({10}) + "abc", 2, 0, "bc", true},
        {"16-bit form", Bytes({0xFF, 0xFE, 0xFF, 3, 'a', 0, 'b', 0, 0xE9, 0}), 2, 1, "b\xC3\xA9", true},
        {"empty file", "", 5, 0, "", false},
        {"cut prefix", Bytes({0xFF, 0x10}), 5, 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        std::string text = "stale";
        // Starting from the opposite of the expected value proves that ReadTail sets the flag
        // either way.
        bool cut = !c.cut;
        EXPECT_EQ(c.result, CLogFile::ReadTail(path, c.keep, text, cut));
        EXPECT_EQ(c.text, text);
        EXPECT_EQ(c.cut, cut);
    }
    // a named pipe is never waited for, and holds no log
    ASSERT_EQ(0, mkfifo(folder.File("pipe.log").c_str(), 0600));
    std::string text = "stale";
    bool cut = true;
    EXPECT_EQ(0, CLogFile::ReadTail(folder.File("pipe.log"), 5, text, cut));
    EXPECT_EQ("", text);
}

// Six gigabytes of stored text in a sparse file: the tail comes back at once, in a buffer
// of the kept size.
TEST(LogFile, ReadTailOfAHugeSparseLog)
{
    CTempFolder folder;
    const std::string path = folder.File("huge.log");
    const uint64_t length = uint64_t(6) << 30;
    // Seven FF bytes fill the 8-, 16- and 32-bit lengths and so announce a 64-bit one, which 6 GiB
    // needs.
    std::string prefix(7, '\xFF');
    for (int i = 0; i < 8; ++i)
        prefix += static_cast<char>(length >> (8 * i) & 0xFF);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ssize_t(prefix.size()), pwrite(fd, prefix.data(), prefix.size(), 0));
    // The text ends at prefix plus length, so these four bytes are the last of the stored string.
    // What lies between is a hole, which reads as zeros and takes up no space.
    ASSERT_EQ(4, pwrite(fd, "END\n", 4, off_t(prefix.size() + length - 4)));
    close(fd);
    std::string text;
    bool cut = false;
    EXPECT_EQ(1, CLogFile::ReadTail(path, 6, text, cut));
    // The size is given because the text begins with two zeros from the hole, where a plain
    // literal would end.
    EXPECT_EQ(std::string("\0\0END\n", 6), text);
    EXPECT_TRUE(cut);
}

TEST(LogFile, KeepTailAddsTheMarkWhenAnythingIsCut)
{
    // The flag says that the text was already cut when it was read, so the mark is added even
    // where "abc" fits the limit of 64.
    EXPECT_EQ("abc", CLogFile::KeepTail("abc", false, 64));
    EXPECT_EQ("...Log Truncated...abc", CLogFile::KeepTail("abc", true, 64));
    EXPECT_EQ("...Log Truncated...cd", CLogFile::KeepTail("abcd", false, 2));
}

}   // namespace
