// The log file's byte format: the length prefixes, the 16-bit form, damaged files.
#include "LogFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

int Decode(const std::string& bytes, std::string& text)
{
    return CLogFile::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), text);
}

TEST(LogFile, LengthPrefixByTextLength)
{
    const struct { size_t length; std::string prefix; } cases[] = {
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
    const struct { const char* what; std::string bytes; std::string text; } cases[] = {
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
    std::string stored = Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00});
    for (int i = 0; i < 70000; ++i)
        stored += Bytes({'q', 0});
    EXPECT_EQ(1, Decode(stored, longText));
    EXPECT_EQ(std::string(70000, 'q'), longText);
}

// A damaged or foreign file gives what it holds and never more than its bytes.
TEST(LogFile, ShortAndGarbageData)
{
    const struct { const char* what; std::string bytes; int result; std::string text; } cases[] = {
        {"empty file", "", 0, ""},
        {"cut 16-bit length", Bytes({0xFF, 0x10}), 0, ""},
        {"cut 32-bit length", Bytes({0xFF, 0xFF, 0xFF, 1, 2}), 0, ""},
        {"text ends early", Bytes({5, 'a', 'b'}), 0, "ab"},
        {"claims 4 GB", Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'h', 'i'}), 0, "hi"},
        {"64-bit count", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 'k'}), 1, "k"},
        {"wild 64-bit count", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'k'}), 0, "k"},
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
    EXPECT_EQ(0, CLogFile::Read(folder.File("missing.log"), text));
    EXPECT_EQ("", text);

    const std::string path = folder.File("a.log");
    ASSERT_EQ(1, CLogFile::Write(path, std::string(344, 'L')));
    EXPECT_EQ(347u, std::filesystem::file_size(path));
    EXPECT_EQ(1, CLogFile::Read(path, text));
    EXPECT_EQ(std::string(344, 'L'), text);

    // a prefix claiming 4 GB over a small file reads what is there
    std::ofstream(path, std::ios::binary) << Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}) << "tail";
    EXPECT_EQ(0, CLogFile::Read(path, text));
    EXPECT_EQ("tail", text);

    EXPECT_EQ(0, CLogFile::Write(folder.File("no/such/folder.log"), "x"));
}

}   // namespace
