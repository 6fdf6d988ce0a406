// The file written aside: nothing stands under the target's name until the commit, a
// discard leaves nothing, and the temporary files of dead processes (and only those) go.
#include "AtomicFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A process id that no process holds: a child that has ended and been reaped.
pid_t DeadPid()
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

TEST(AtomicFile, TheTargetChangesOnlyAtTheCommit)
{
    CTempFolder folder;
    const std::string target = folder.File("x_L.WAV");
    WriteText(target, "old");
    CAtomicFile file;
    ASSERT_EQ(1, file.Create(target));
    const std::string temporary = file.GetTempPath();
    EXPECT_EQ(0u, temporary.find(folder.File(".x_L.WAV.part-" + std::to_string(getpid()) + "-")));
    ASSERT_EQ(1, file.File().WriteAll("new", 3));
    EXPECT_EQ("old", ReadText(target));
    ASSERT_EQ(1, file.Commit());
    EXPECT_EQ("new", ReadText(target));
    EXPECT_EQ(std::set<std::string>{"x_L.WAV"}, Names(folder.Path()));
}

TEST(AtomicFile, DiscardAndDestructionLeaveNothing)
{
    CTempFolder folder;
    {
        CAtomicFile dropped;
        ASSERT_EQ(1, dropped.Create(folder.File("a")));
        ASSERT_EQ(1, dropped.File().WriteAll("x", 1));
        CAtomicFile discarded;
        ASSERT_EQ(1, discarded.Create(folder.File("b")));
        discarded.Discard();
        EXPECT_EQ(std::set<std::string>{fs::path(dropped.GetTempPath()).filename().string()}, Names(folder.Path()));
    }
    EXPECT_TRUE(Names(folder.Path()).empty());
}

TEST(AtomicFile, AFailedRenameLeavesTheTargetAndNoTemporary)
{
    CTempFolder folder;
    fs::create_directories(folder.File("t/sub"));   // a folder with something in it
    CAtomicFile file;
    ASSERT_EQ(1, file.Create(folder.File("t")));
    EXPECT_EQ(0, file.Commit());
    EXPECT_TRUE(fs::is_directory(folder.File("t/sub")));
    EXPECT_EQ(std::set<std::string>{"t"}, Names(folder.Path()));
}

// A file its owner made read-only stays, whether it was so before the file was written or
// became so meanwhile; its mode decides, also for root. Write permission for the group or
// others does not count, and a link to such a file is replaced as a link.
TEST(AtomicFile, AReadOnlyTargetIsNotReplaced)
{
    CTempFolder folder;
    const std::string target = folder.File("x_L.WAV");
    WriteText(target, "mine");
    ASSERT_EQ(0, chmod(target.c_str(), 0466));
    CAtomicFile file;
    errno = 0;
    EXPECT_EQ(0, file.Create(target));
    EXPECT_EQ(kReadOnlyTarget, errno);
    EXPECT_EQ("Read-only file, not replaced", DescribeFileError(errno));

    const std::string later = folder.File("x_R.WAV");
    WriteText(later, "mine too");
    ASSERT_EQ(1, file.Create(later));
    ASSERT_EQ(1, file.File().WriteAll("new", 3));
    ASSERT_EQ(0, chmod(later.c_str(), 0444));
    errno = 0;
    EXPECT_EQ(0, file.Commit());
    EXPECT_EQ(kReadOnlyTarget, errno);
    EXPECT_EQ("mine", ReadText(target));
    EXPECT_EQ("mine too", ReadText(later));
    EXPECT_EQ((std::set<std::string>{"x_L.WAV", "x_R.WAV"}), Names(folder.Path()));

    fs::create_symlink(target, folder.File("link.WAV"));
    ASSERT_EQ(1, file.Create(folder.File("link.WAV")));
    EXPECT_EQ(1, file.Commit());
    EXPECT_FALSE(fs::is_symlink(folder.File("link.WAV")));
    EXPECT_EQ("mine", ReadText(target));
    EXPECT_EQ(std::string(strerror(ENOENT)), DescribeFileError(ENOENT));
}

TEST(AtomicFile, CreateRemovesOnlyTheStaleTemporariesOfItsTarget)
{
    CTempFolder folder;
    const std::string dead = std::to_string(DeadPid());
    const std::string live = std::to_string(getppid());
    const std::string removed[] = {
        ".x_L.WAV.part-" + dead + "-0-0",
        ".x_L.WAV.part-" + dead + "-17-3",
    };
    const std::string kept[] = {
        ".x_L.WAV.part-" + live + "-0-0",       // its writer still runs
        ".x_R.WAV.part-" + dead + "-0-0",       // another output's
        ".x_L.WAV.part-" + dead + "-0-0.bak",   // not of the form
        ".x_L.WAV.part-" + dead + "-0",
        ".x_L.WAV.part-abc-0-0",
        "x_L.WAV.part-" + dead + "-0-0",   // not hidden
        ".x_L.WAV." + dead,
    };
    for (const std::string& name : removed)
        WriteText(folder.File(name), "stale");
    for (const std::string& name : kept)
        WriteText(folder.File(name), "keep");
    CAtomicFile file;
    ASSERT_EQ(1, file.Create(folder.File("x_L.WAV")));
    ASSERT_EQ(1, file.Commit());
    std::set<std::string> expected(std::begin(kept), std::end(kept));
    expected.insert("x_L.WAV");
    EXPECT_EQ(expected, Names(folder.Path()));
}

}   // namespace
