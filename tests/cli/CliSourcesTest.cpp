// The console's sources: folder arguments, tree subfolders and file lists.
#include "FileListReader.h"
#include "SourceList.h"
#include "TreePath.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;

void Touch(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
}

// The paths ReadFileList gives for the bytes of a list, and its error.
Paths ReadList(const std::string& bytes, bool nulSeparated, std::string& error)
{
    int fds[2];
    EXPECT_EQ(0, pipe(fds));
    // A list larger than a pipe's buffer is written from a thread while it is read.
    std::thread writer([&] {
        EXPECT_EQ(ssize_t(bytes.size()), write(fds[1], bytes.data(), bytes.size()));
        close(fds[1]);
    });
    Paths paths;
    error = ReadFileList(fds[0], nulSeparated, [&](std::string&& path) { paths.push_back(std::move(path)); });
    writer.join();
    close(fds[0]);
    return paths;
}

}   // namespace

TEST(TreeSubfolder, FolderPathBelowTheRoot)
{
    const struct
    {
        const char* path;
        size_t root;
        bool ok;
        const char* subfolder;
    } cases[] = {
        // found in a folder: the path after the folder's text and its '/'
        {"ARCHIVE/day1/take.wav", 8, true, "day1/"},
        {"ARCHIVE/take.wav", 8, true, ""},
        {"ARCHIVE//a/./b/take.wav", 8, true, "a/b/"},
        {"../up/ARCHIVE/day1/take.wav", 14, true, "day1/"},   // the root may climb: it is the folder given
        // named on its own: its whole folder part, a leading '/' dropped
        {"take.wav", 0, true, ""},
        {"day1/take.wav", 0, true, "day1/"},
        {"./day1/take.wav", 0, true, "day1/"},
        {"/data/day1/take.wav", 0, true, "data/day1/"},
        {"../take.wav", 0, false, ""},
        {"a/../b/take.wav", 0, false, ""},
        {"a/..b/take.wav", 0, true, "a/..b/"},   // only a whole ".." climbs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string subfolder = "stale";
        EXPECT_EQ(c.ok, TreeSubfolder(c.path, c.root, subfolder));
        EXPECT_EQ(c.subfolder, subfolder);
    }
}

TEST(ReadFileList, LinesAndNulRecords)
{
    const struct
    {
        std::string bytes;
        bool nul;
        Paths paths;
        std::string error;
    } cases[] = {
        {"a.wav\nb c.wav\n", false, {"a.wav", "b c.wav"}, ""},
        {"a.wav\n\n\nb.wav", false, {"a.wav", "b.wav"}, ""},   // empty lines passed over; the last needs no end
        {"a.wav\r\n", false, {"a.wav\r"}, ""},                 // the bytes as they are
        {"", false, {}, ""},
        {std::string("a\nb\0c\n", 6), false, {}, "line 2 holds a NUL byte (--null reads such lists)"},
        {std::string("a\nb\0c\n\0", 7), true, {"a\nb", "c\n"}, ""},   // a line end is part of a name
        {std::string("\0\0x", 3), true, {"x"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        std::string error;
        const Paths paths = ReadList(c.bytes, c.nul, error);
        EXPECT_EQ(c.error, error);
        if (c.error.empty()) {
            EXPECT_EQ(c.paths, paths);
        }
    }
}

// Paths that straddle the reader's blocks come out whole.
TEST(ReadFileList, LongListsAcrossBlocks)
{
    std::string bytes;
    Paths expected;
    for (int i = 0; i < 20000; ++i) {
        expected.push_back("folder/" + std::string(size_t(i % 97), 'x') + std::to_string(i) + ".wav");
        bytes += expected.back() + '\0';
    }
    std::string error;
    EXPECT_EQ(expected, ReadList(bytes, true, error));
    EXPECT_EQ("", error);

    EXPECT_NE(std::string::npos, ReadFileList("/nonexistent/list", false, [](std::string&&) {
                                 }).find("cannot read /nonexistent/list: No such file or directory"));
}

class SourceList : public ::testing::Test
{
protected:
    CTempFolder folder;
    std::string At(const std::string& name) const { return folder.File(name); }
};

TEST_F(SourceList, FoldersFilesAndTreeRoots)
{
    for (const char* name : {"arch/b.wav", "arch/A.WAV", "arch/day1/take.wav", "arch/.hidden/x.wav", "arch/notes.txt",
                             "arch/day2/take.Wav"})
        Touch(At(name));
    fs::create_directories(At("empty"));
    CSourceList sources(true, At("out/"));
    EXPECT_TRUE(sources.AddArgument(At("missing.wav")));   // a file, failing in the run
    EXPECT_TRUE(sources.AddArgument(At("arch")));
    EXPECT_TRUE(sources.AddArgument(At("empty")));
    EXPECT_EQ((Paths{At("missing.wav"), At("arch/A.WAV"), At("arch/b.wav"), At("arch/day1/take.wav"),
                     At("arch/day2/take.Wav")}),
              sources.Paths());
    const uint32_t root = uint32_t(At("arch/").size());
    EXPECT_EQ((std::vector<uint32_t>{0, root, root, root, root}), sources.Roots());
    EXPECT_EQ((Paths{At("empty") + ": no WAV files in this folder"}), sources.Notes());
    EXPECT_TRUE(sources.Failures().empty());

    EXPECT_FALSE(sources.AddFile("day1/../../x.wav"));
    EXPECT_EQ("--tree: day1/../../x.wav: a path with '..' has no place below the destination", sources.Refusal());
    CSourceList flat(false, "");
    EXPECT_TRUE(flat.AddFile("../x.wav"));   // without a tree a path goes where it is
    EXPECT_TRUE(flat.Roots().empty());
}

// A destination inside the folder walked holds the outputs of an earlier run: they are no
// sources. The folder walked being the destination itself is a plain request.
TEST_F(SourceList, LeavesOutTheDestinationBelowTheWalk)
{
    for (const char* name : {"arch/take.wav", "arch/split/take_L.WAV", "arch/split/day1/x_M.WAV", "arch/splitx/y.wav"})
        Touch(At(name));
    CSourceList sources(true, At("arch/split"));
    sources.AddArgument(At("arch"));
    EXPECT_EQ((Paths{At("arch/splitx/y.wav"), At("arch/take.wav")}), sources.Paths());

    CSourceList inPlace(false, At("arch/split/"));
    inPlace.AddArgument(At("arch/split"));
    EXPECT_EQ((Paths{At("arch/split/day1/x_M.WAV"), At("arch/split/take_L.WAV")}), inPlace.Paths());
}
