// duosplit-cli against what other processes leave in its way: a log that another process
// holds locked, temporary files of runs that were killed, and the temporary files of a
// split of many channels that a second signal ends.
#include "CliChild.h"

#include <set>

namespace {

// The log as the test wrote it, with a lock on it that a reader could take.
class CliLockedLog : public CliSplit
{
protected:
    void SetUp() override
    {
        CliSplit::SetUp();
        ASSERT_EQ(1, CLogFile::Write(folder.File("runs.log"), "EARLIER\r\n"));
        m_held = open(folder.File("runs.log").c_str(), O_RDONLY | O_CLOEXEC);   // not the child's
        ASSERT_EQ(0, flock(m_held, LOCK_SH));   // a shared lock is enough to keep a writer out
    }
    void TearDown() override { close(m_held); }

    std::string Log() const { return ReadFileBytes(folder.File("runs.log")); }

    // True once the child holds the log open: it is then taking the lock.
    bool ChildHasLogOpen(const CChild& child) const
    {
        const fs::path fds = "/proc/" + std::to_string(child.Pid()) + "/fd";
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(fds, error)) {
            if (fs::read_symlink(entry.path(), error) == fs::path(folder.File("runs.log")))
                return true;
        }
        return false;
    }

    int m_held = -1;
};

TEST_F(CliLockedLog, TheSaveGivesUpAfterItsWaitAndKeepsTheOldLog)
{
    const std::string before = Log();
    CChild child({"--log", "runs.log", "-d", "out/", Wav("mo.wav", 1)}, folder.Path());
    EXPECT_EQ(1, child.Wait());
    EXPECT_EQ("duosplit-cli: runs.log: log not saved: locked by another process\n", child.err);
    EXPECT_EQ(before, Log());
    EXPECT_TRUE(fs::exists(folder.File("out/mo_M.WAV")));   // the split itself went well
}

TEST_F(CliLockedLog, ASignalEndsTheWaitAtOnceWithItsStatus)
{
    const std::string before = Log();
    const struct
    {
        int signal;
        int status;
    } cases[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        CChild child({"--log", "runs.log", "-d", "out/", Wav("mo.wav", 1)}, folder.Path());
        ASSERT_TRUE(child.ReadUntil(false, "Extraction(s) Ended"));
        for (int guard = 0; guard < 5000 && !ChildHasLogOpen(child); ++guard)   // a hang guard
            usleep(1000);
        usleep(50 * 1000);   // past the open, into the wait
        child.Signal(c.signal);
        EXPECT_EQ(c.status, child.Wait());
        EXPECT_EQ("duosplit-cli: runs.log: log not saved: locked by another process\n", child.err);
        EXPECT_EQ(before, Log());
    }
}

// A killed run's temporary files go when a later run writes into their folder, whatever
// output they were for; those that another process holds (a run still going, in any PID
// namespace or on any host) stay.
TEST_F(CliSplit, TemporaryFilesThatNoProcessHoldsAreRemovedBeforeTheOutputsAreWritten)
{
    const std::string stale = ".mo_M.WAV.part-00000000000000aa-4";
    const std::string other = ".st_M.WAV.part-00000000000000aa-5";   // not written now
    const std::string running = ".mo_M.WAV.part-00000000000000bb-4";
    for (const std::string& name : {stale, running, other})
        WriteFileBytes(folder.File("out/" + name), "half");
    const int held = open(folder.File("out/" + running).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(0, flock(held, LOCK_EX));
    CChild child({"-d", "out/", Wav("mo.wav", 1)}, folder.Path());
    EXPECT_EQ(0, child.Wait());
    close(held);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.File("out")))
        names.insert(entry.path().filename().string());
    EXPECT_EQ((std::set<std::string>{"mo_M.WAV", running}), names);
}

// A source of 1000 channels: every output waits complete under its temporary name until
// the source has been read for the last group of outputs, so far more of them exist at
// once than are open. A second signal while they do removes every one.
TEST_F(CliSplit, SecondSignalDuringAThousandChannelSplitLeavesNoTemporaryFile)
{
    constexpr int kChannels = 1000;
    const std::string wide = folder.File("wide.wav");
    WriteFileBytes(wide, MakeWav(kChannels, 16, 8000, std::vector<int>(size_t(kChannels) * 20000, 7)));
    const auto temporaries = [&] {
        size_t count = 0;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder.File("out"), error))
            count += entry.path().filename().string()[0] == '.';
        return count;
    };
    CChild child({"-q", "-d", "out/", "wide.wav"}, folder.Path());
    size_t seen = 0;
    for (int guard = 0; guard < 60000 && seen <= 300; ++guard) {   // a hang guard
        seen = temporaries();
        usleep(1000);
    }
    ASSERT_GT(seen, 300u) << "the split never held more than 300 temporary files at once";
    child.Stop();
    child.Signal(SIGTERM);   // two different signals: both wait for the child to go on
    child.Signal(SIGHUP);
    child.Continue();
    const int status = child.Wait();
    EXPECT_TRUE(status == 129 || status == 143) << status;
    EXPECT_EQ(0u, temporaries());
}

}   // namespace
