// The file written aside: nothing stands under the target's name until the commit, a
// discard leaves nothing, and temporary files that no process holds (and only those) go.
#include "AtomicFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The unnamed stream is destroyed at the end of the statement, which flushes and closes the file,
// so a read right after sees all the text.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that can't be opened reads as "", the same as an empty one.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Hidden entries are included, so a leftover temporary shows up; the set makes comparisons
// independent of directory order.
std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A child process that holds an exclusive lock on path until the object goes.
class CLockHolder
{
public:
    explicit CLockHolder(const std::string& path)
    {
        int ready[2], done[2];
        if (pipe(ready) != 0 || pipe(done) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            close(done[1]);
            const int fd = open(path.c_str(), O_RDONLY);
            char byte = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            if (write(ready[1], &byte, 1) != 1 || read(done[0], &byte, 1) < 0) {}
            _exit(0);
        }
        close(ready[1]);
        close(done[0]);
        char byte = 0;
        m_locked = read(ready[0], &byte, 1) == 1 && byte == 'y';
        close(ready[0]);
        m_done = done[1];
    }
    ~CLockHolder()
    {
        close(m_done);
        waitpid(m_pid, nullptr, 0);
    }
    bool Locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    int m_done = -1;
    bool m_locked = false;
};

TEST(AtomicFile, TheTargetChangesOnlyAtTheCommit)
{
    CTempFolder folder;
    const std::string target = folder.File("x_L.WAV");
    WriteText(target, "old");
    CAtomicFile file;
    ASSERT_EQ(1, file.Create(target));
    const std::string temporary = file.GetTempPath();
    EXPECT_EQ(0u, temporary.find(folder.File(".x_L.WAV.part-")));
    EXPECT_TRUE(CAtomicFile::IsTemporaryName(fs::path(temporary).filename().string()));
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
        // Checked while both objects are alive: Discard removes its file at once, and only the
        // other temporary remains.
        EXPECT_EQ(std::set<std::string>{fs::path(dropped.GetTempPath()).filename().string()}, Names(folder.Path()));
    }
    EXPECT_TRUE(Names(folder.Path()).empty());
}

TEST(AtomicFile, AFailedRenameLeavesTheTargetAndNoTemporary)
{
    CTempFolder folder;
    // A file can't be renamed over a directory, which makes the commit below fail.
    fs::create_directories(folder.File("t/sub"));   // a folder with something in it
    CAtomicFile file;
    ASSERT_EQ(1, file.Create(folder.File("t")));
    EXPECT_EQ(0, file.Commit());
    EXPECT_TRUE(fs::is_directory(folder.File("t/sub")));
    // The object is still in scope here, so the failed Commit itself removed the temporary, not
    // the destructor.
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

// A temporary file is stale when no process holds a lock on it or on another file of its
// writer's mark; names of any other form are never touched. A folder is listed once per run.
TEST(AtomicFile, OnlyTemporaryFilesThatNoProcessHoldsAreRemoved)
{
    CTempFolder folder;
    const std::string deadMark = "0123456789abcdef", liveMark = "fedcba9876543210";
    const std::string removed[] = {
        ".x_L.WAV.part-" + deadMark + "-0",
        ".y_R.WAV.part-" + deadMark + "-17",   // another output's: one listing serves them all
    };
    const std::string held = ".x_R.WAV.part-" + liveMark + "-3";
    const std::string kept[] = {
        held,
        ".z.WAV.part-" + liveMark + "-4",    // waits for its commit: its writer holds another file
        "x_L.WAV.part-" + deadMark + "-0",   // not hidden
        ".x_L.WAV.part-" + deadMark + "-0.bak",
        ".x_L.WAV.part-" + deadMark,
        ".x_L.WAV.part-0123456789ABCDEF-0",
        ".x_L.WAV.part-12345-0-0",   // an earlier form, told by the process id that wrote it
        ".part-" + deadMark + "-0",
    };
    for (const std::string& name : removed)
        WriteText(folder.File(name), "stale");
    for (const std::string& name : kept)
        WriteText(folder.File(name), "keep");
    fs::create_directories(folder.File(".dir.part-" + deadMark + "-9"));
    std::set<std::string> expected(std::begin(kept), std::end(kept));
    expected.insert(".dir.part-" + deadMark + "-9");
    {
        CLockHolder holder(folder.File(held));
        ASSERT_TRUE(holder.Locked());
        CAtomicFile::ForgetSweptFolders();
        CAtomicFile file;
        ASSERT_EQ(1, file.Create(folder.File("out.WAV")));
        ASSERT_EQ(1, file.Commit());
        CAtomicFile::FinishSweeps();   // the folder is swept beside the writing
        expected.insert("out.WAV");
        EXPECT_EQ(expected, Names(folder.Path()));
        // the folder was listed for this run: a later stale file waits for the next run
        WriteText(folder.File(removed[0]), "stale");
        ASSERT_EQ(1, file.Create(folder.File("out.WAV")));
        file.Discard();
        CAtomicFile::FinishSweeps();
        EXPECT_TRUE(fs::exists(folder.File(removed[0])));
    }
    EXPECT_EQ(3, CAtomicFile::RemoveStaleTemporaries(folder.Path() + "/"));   // its writer is gone
    expected.erase(held);
    expected.erase(".z.WAV.part-" + liveMark + "-4");
    EXPECT_EQ(expected, Names(folder.Path()));
}

// Files that wait complete for their commit (many more than descriptors allow to keep)
// stay held: a sweep of another run removes none of them, and the commits leave nothing.
TEST(AtomicFile, FilesWaitingForTheirCommitStayHeld)
{
    CTempFolder folder;
    std::vector<std::unique_ptr<CAtomicFile>> files;
    for (int i = 0; i < 40; ++i) {
        files.push_back(std::make_unique<CAtomicFile>());
        const std::string name = std::string("o").append(std::to_string(i));
        ASSERT_EQ(1, files.back()->Create(folder.File(name)));
        ASSERT_EQ(1, files.back()->File().WriteAll("x", 1));
        ASSERT_EQ(1, files.back()->Close());
    }
    const pid_t sweeper = fork();
    if (sweeper == 0)
        _exit(CAtomicFile::RemoveStaleTemporaries(folder.Path() + "/"));
    int status = -1;
    waitpid(sweeper, &status, 0);
    EXPECT_EQ(0, WEXITSTATUS(status));
    for (auto& file : files)
        ASSERT_EQ(1, file->Commit());
    EXPECT_EQ(40u, Names(folder.Path()).size());
    for (const std::string& name : Names(folder.Path()))
        EXPECT_NE('.', name[0]) << name;
}

// Every name gets the same form, a long one cut where a character begins.
TEST(AtomicFile, LongNamesKeepTheOneForm)
{
    CTempFolder folder;
    const std::string name = std::string(210, 'n') + "\xC3\x89" + std::string(40, 'e');
    const std::string temporary = fs::path(CAtomicFile::TempPathFor(folder.File(name))).filename().string();
    EXPECT_LE(temporary.size(), 255u);
    EXPECT_TRUE(CAtomicFile::IsTemporaryName(temporary));
    EXPECT_EQ("." + std::string(210, 'n') + ".part-", temporary.substr(0, 217));
    CAtomicFile file;
    ASSERT_EQ(1, file.Create(folder.File(name)));
    ASSERT_EQ(1, file.Commit());
    EXPECT_EQ(std::set<std::string>{name}, Names(folder.Path()));
}

}   // namespace
