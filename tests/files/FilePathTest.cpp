#include "FilePath.h"
#include "FilePathArray.h"
#include "PrintablePath.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Examples are written in Windows form; each row also runs with '\' turned into '/' and
// the native style, where a drive is no drive.
struct SSplitCase
{
    const char* path;
    const char* directory;
    const char* name;
    const char* title;
};
const SSplitCase kSplitCases[] = {
    // directory keeps its separator, the title drops only the last extension
    {"C:\\Audio\\take.1.wav", "C:\\Audio\\", "take.1.wav", "take.1"},
    // a trailing separator leaves an empty name
    {"C:\\Audio\\", "C:\\Audio\\", "", ""},
    // no separator: all name
    {"take.wav", "", "take.wav", "take"},
    {"", "", "", ""},
    // a dot in a folder name never counts
    {"C:\\My.Folder\\noext", "C:\\My.Folder\\", "noext", "noext"},
    // a name that is only an extension has an empty title
    {"C:\\in\\.wav", "C:\\in\\", ".wav", ""},
    // the root folder
    {"\\", "\\", "", ""},
    {"\\a.b.c", "\\", "a.b.c", "a.b"},
    // multi-byte UTF-8 names split on bytes alike
    {"C:\\Mus\xC3\xADk\\\xE6\x97\xA5\xE6\x9C\xAC.wav", "C:\\Mus\xC3\xADk\\", "\xE6\x97\xA5\xE6\x9C\xAC.wav",
     "\xE6\x97\xA5\xE6\x9C\xAC"},
};

std::string ToSlashes(std::string s)
{
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

void ExpectSplit(const CFilePath& p, const CFilePath::SStyle& style, const std::string& dir, const std::string& name,
                 const std::string& title)
{
    EXPECT_EQ(dir, p.GetDirectory(style));
    EXPECT_EQ(name, p.GetFileName(style));
    EXPECT_EQ(title, p.GetTitle(style));
    EXPECT_EQ(p.m_strPath, p.GetDirectory(style) + p.GetFileName(style));
}

}   // namespace

TEST(FilePath, SplitsAtLastSeparatorInBothForms)
{
    for (const SSplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.path);
        ExpectSplit(CFilePath(c.path), CFilePath::kWindowsStyle, c.directory, c.name, c.title);
        ExpectSplit(CFilePath(ToSlashes(c.path)), CFilePath::kNativeStyle, ToSlashes(c.directory), c.name, c.title);
    }
}

TEST(FilePath, OtherSeparatorIsPartOfTheName)
{
    // A backslash is an ordinary character in a native path, and a slash in a Windows one.
    ExpectSplit(CFilePath("/in/a\\b.wav"), CFilePath::kNativeStyle, "/in/", "a\\b.wav", "a\\b");
    ExpectSplit(CFilePath("C:\\in\\a/b.wav"), CFilePath::kWindowsStyle, "C:\\in\\", "a/b.wav", "a/b");
}

TEST(FilePath, BareDriveOnlyInWindowsForm)
{
    const CFilePath drive("D:");
    EXPECT_EQ("D:\\", drive.GetDirectory(CFilePath::kWindowsStyle));
    EXPECT_EQ("", drive.GetFileName(CFilePath::kWindowsStyle));
    EXPECT_EQ("", drive.GetTitle(CFilePath::kWindowsStyle));
    const CFilePath relative("D:take.wav");
    ExpectSplit(relative, CFilePath::kWindowsStyle, "", "D:take.wav", "D:take");
    // On Linux "D:" is a file name like any other.
    ExpectSplit(drive, CFilePath::kNativeStyle, "", "D:", "D:");
}

struct SReplaceCase
{
    const char* path;
    bool setDirectory;   // else SetFileName
    const char* part;
    const char* result;
};
const SReplaceCase kReplaceCases[] = {
    {"C:\\in\\a.wav", false, "a_L.WAV", "C:\\in\\a_L.WAV"},
    {"C:\\in\\a.wav", true, "E:\\out\\", "E:\\out\\a.wav"},
    // no separator is inserted
    {"C:\\in\\a.wav", true, "E:\\out", "E:\\outa.wav"},
    {"", true, "E:\\out\\", "E:\\out\\"},
    {"", false, "x.wav", "x.wav"},
    {"C:\\in\\", false, "x.wav", "C:\\in\\x.wav"},
    {"a.wav", true, "", "a.wav"},
    {"C:\\in\\a.wav", false, "", "C:\\in\\"},
};

TEST(FilePath, ReplacesOnePartKeepingTheOther)
{
    for (const SReplaceCase& c : kReplaceCases) {
        SCOPED_TRACE(std::string(c.path) + " <- " + c.part);
        CFilePath win(c.path);
        CFilePath native(ToSlashes(c.path));
        if (c.setDirectory) {
            win.SetDirectory(c.part, CFilePath::kWindowsStyle);
            native.SetDirectory(ToSlashes(c.part));
        } else {
            win.SetFileName(c.part, CFilePath::kWindowsStyle);
            native.SetFileName(ToSlashes(c.part));
        }
        EXPECT_EQ(c.result, win.m_strPath);
        EXPECT_EQ(ToSlashes(c.result), native.m_strPath);
    }
    // A bare drive takes its separator along when the name is replaced.
    CFilePath drive("D:");
    drive.SetFileName("x.wav", CFilePath::kWindowsStyle);
    EXPECT_EQ("D:\\x.wav", drive.m_strPath);
}

class FilePathOnDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("duosplit-filepath-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "sub");
        std::ofstream(m_dir / "empty.wav").close();
        std::ofstream(m_dir / "five.wav", std::ios::binary) << "12345";
    }
    void TearDown() override
    {
        fs::permissions(m_dir / "five.wav", fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(m_dir);
    }
    std::string At(const std::string& rel) const { return (m_dir / rel).string(); }

    fs::path m_dir;
};

TEST_F(FilePathOnDisk, FileLengthIsZeroForAnythingButAReadableFile)
{
    EXPECT_EQ(5u, CFilePath(At("five.wav")).GetFileLength());
    EXPECT_EQ(0u, CFilePath(At("empty.wav")).GetFileLength());
    EXPECT_EQ(0u, CFilePath(At("missing.wav")).GetFileLength());
    EXPECT_EQ(0u, CFilePath(At("sub")).GetFileLength());
    EXPECT_EQ(0u, CFilePath(At("sub/")).GetFileLength());
    EXPECT_EQ(0u, CFilePath("").GetFileLength());
    if (::geteuid() != 0) {   // root reads anything
        fs::permissions(At("five.wav"), fs::perms::none);
        EXPECT_EQ(0u, CFilePath(At("five.wav")).GetFileLength());
    }
}

TEST_F(FilePathOnDisk, FolderTestAndTrailingSeparatorDemand)
{
    struct SCase
    {
        std::string path;
        bool demand;
        int folder;
    };
    const SCase cases[] = {
        {At("sub"), false, 1},
        {At("sub"), true, 0},   // not asked without the separator
        {At("sub/"), true, 1},
        {At("sub/"), false, 1},
        {At("five.wav"), false, 0},
        {At("five.wav"), true, 0},
        {At("missing/"), true, 0},
        {"", false, 0},
        {"/", true, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.path + (c.demand ? " demanding /" : ""));
        EXPECT_EQ(c.folder, CFilePath(c.path).IsFolder(c.demand));
    }
}

namespace {

std::vector<std::string> Texts(const CFilePathArray& a)
{
    std::vector<std::string> out;
    for (int i = 0; i < a.GetSize(); ++i)
        out.push_back(a.GetAt(i).m_strPath);
    return out;
}

CFilePathArray Make(const std::vector<std::string>& texts)
{
    CFilePathArray a;
    for (const std::string& t : texts)
        a.Add(CFilePath(t));
    return a;
}

}   // namespace

TEST(FilePathArray, AddKeepsOrderAcrossGrowth)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 45; ++i)   // past two growth steps
        texts.push_back("/f/" + std::to_string(i) + ".wav");
    const CFilePathArray a = Make(texts);
    EXPECT_EQ(texts, Texts(a));
    EXPECT_EQ("", a.GetAt(-1).m_strPath);
    EXPECT_EQ("", a.GetAt(45).m_strPath);
}

TEST(FilePathArray, SortsIgnoringCase)
{
    struct SCase
    {
        std::vector<std::string> in;
        bool ascending;
        std::vector<std::string> out;
    };
    const SCase cases[] = {
        {{"b", "A", "c"}, true, {"A", "b", "c"}},
        {{"b", "A", "c"}, false, {"c", "b", "A"}},
        {{"x"}, true, {"x"}},
        {{}, false, {}},
        // letters fold to lower case, so '_' (0x5F) comes before them
        {{"a", "_"}, true, {"_", "a"}},
        // a prefix sorts first
        {{"/d/ab", "/d/a", "/D/A0"}, true, {"/d/a", "/D/A0", "/d/ab"}},
        // bytes above 0x7F compare unsigned, after ASCII
        {{"\xC3\xA9", "z"}, true, {"z", "\xC3\xA9"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        CFilePathArray a = Make(c.in);
        a.Sort(c.ascending);
        EXPECT_EQ(c.out, Texts(a));
    }
}

TEST(PrintablePath, ControlCharactersShowAsQuestionMarks)
{
    const struct
    {
        std::string path, shown;
    } cases[] = {
        // names without control characters are shown as they are, UTF-8 included
        {"/in/take 1.wav", "/in/take 1.wav"},
        {"caf\xC3\xA9.wav", "caf\xC3\xA9.wav"},
        {"", ""},
        // line ends, tabs, escapes, DEL and NUL: one '?' each
        {"a\r\nProcessed b.wav", "a??Processed b.wav"},
        {"\t\x1b[2J\x7f", "??[2J?"},
        {std::string("a\0b", 3), "a?b"},
        // the C1 controls in UTF-8 (CSI is U+009B), not the characters beside them
        {"a\xC2\x9B"
         "2Jb",
         "a?2Jb"},
        {"\xC2\x80\xC2\x9F\xC2\xA0\xC2", "??\xC2\xA0\xC2"},
        // bytes 0x80-0x9F outside a valid sequence are C1 to a Latin-1 terminal; inside
        // one (the euro sign E2 82 AC) they are a character's own bytes
        {"a\x9B"
         "2Jb\x85",
         "a?2Jb?"},
        {"\xE2\x82\xAC \xF0\x9F\x8E\x99", "\xE2\x82\xAC \xF0\x9F\x8E\x99"},
        {"\xE0\x82\x9B \xC0\x80 \xED\xA0\x80", "\xE0?? \xC0? \xED\xA0?"},   // overlong, surrogate
        {"\xA0\xFF\xE2\x82", "\xA0\xFF\xE2?"},                              // other stray bytes stay
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.shown, PrintablePath(c.path));
    }
}
