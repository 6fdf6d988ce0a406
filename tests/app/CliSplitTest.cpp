// duosplit-cli's split mode end to end: the program is run as a child process, its
// stdout, stderr and exit status read back; Ctrl-C is a real SIGINT.
#include "ConsoleTaskView.h"
#include "ExtractTestKit.h"
#include "LogFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One run of duosplit-cli with its two output streams on pipes.
class CChild
{
public:
    CChild(const std::vector<std::string>& args, const std::string& cwd)
    {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            close(out[0]);
            close(err[0]);
            if (chdir(cwd.c_str()) != 0)
                _exit(99);
            std::vector<char*> argv{const_cast<char*>(DUOSPLIT_CLI)};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(DUOSPLIT_CLI, argv.data());
            _exit(98);
        }
        close(out[1]);
        close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }
    ~CChild()
    {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            Wait();
        }
        close(m_out);
        close(m_err);
    }

    // Reads both streams until `text` shows in the chosen one or both have ended.
    bool ReadUntil(bool fromErr, const std::string& text)
    {
        for (int guard = 0; guard < 6000; ++guard) {   // a hang guard, not a time check
            if ((fromErr ? err : out).find(text) != std::string::npos)
                return true;
            if (!Pump(10))
                return (fromErr ? err : out).find(text) != std::string::npos;
        }
        return false;
    }
    // The exit status; a child still running after the hang guard is killed (status 137).
    int Wait()
    {
        bool open = true;
        for (int guard = 0; guard < 6000 && open; ++guard)   // a hang guard, not a time check
            open = Pump(10);
        if (open)
            kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void Interrupt() { kill(m_pid, SIGINT); }

    std::string out, err;

private:
    // Moves what is waiting on the pipes into out and err; false once both have ended.
    bool Pump(int waitMs)
    {
        pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        if (poll(fds, 2, waitMs) < 0)
            return false;
        bool open = false;
        std::string* targets[2] = {&out, &err};
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0)
                continue;
            if (fds[i].revents & (POLLIN | POLLHUP)) {
                char buffer[4096];
                const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0)
                    targets[i]->append(buffer, static_cast<size_t>(got));
                else
                    (i == 0 ? m_out : m_err) = -1;
            }
            open = open || (i == 0 ? m_out : m_err) >= 0;
        }
        return open;
    }

    pid_t m_pid = -1;
    int m_out = -1, m_err = -1;
    bool m_reaped = false;
};

class CliSplit : public ::testing::Test
{
protected:
    CTempFolder folder;
    void SetUp() override { fs::create_directories(folder.File("out")); }
    std::string Wav(const std::string& name, int channels)
    {
        WriteFileBytes(folder.File(name), MakeWav(channels, 16, 8000, std::vector<int>(channels * 4, 100)));
        return name;
    }
    // Lines of out with the time stamps cut off after " at ".
    static std::string WithoutStamps(std::string text)
    {
        for (size_t at = text.find(" at "); at != std::string::npos; at = text.find(" at ", at + 4)) {
            const size_t end = text.find('\n', at);
            text.erase(at + 4, end - at - 4);
        }
        return text;
    }
};

TEST_F(CliSplit, ExitStatusesAndTheLogOnStdout)
{
    const std::string st = Wav("st.wav", 2), mo = Wav("mo.wav", 1), six = Wav("six.wav", 6);
    std::string noChannels = MakeWav(1, 16, 8000, {100});
    noChannels[22] = 0;   // a header of 0 channels, which loads with nothing to split
    WriteFileBytes(folder.File("none.wav"), noChannels);
    WriteFileBytes(folder.File("junk.wav"), "junk");
    const struct { const char* what; std::vector<std::string> args; int status; } cases[] = {
        {"every file split", {"-d", "out", st, mo}, 0},
        {"a load error", {"-d", "out/", st, "junk.wav"}, 1},
        {"six channels split", {"-q", "-d", "out/", six}, 0},
        {"an unsupported channel count", {"-q", "-d", "out/", "none.wav"}, 1},
        {"a save error", {"-d", "missing/folder/", mo}, 1},
        {"a missing file", {"nothing.wav"}, 1},
        {"no file at all", {"-d", "out"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CChild child(c.args, folder.Path());
        EXPECT_EQ(c.status, child.Wait());
        EXPECT_EQ(std::string::npos, child.out.find('\r'));
        if (c.status != 2) {
            EXPECT_EQ("", child.err);   // not a terminal: no progress line
        }
    }
    EXPECT_TRUE(fs::exists(folder.File("out/st_L.WAV")));
    EXPECT_TRUE(fs::exists(folder.File("out/mo_M.WAV")));
    EXPECT_TRUE(fs::exists(folder.File("out/six_6.WAV")));

    CChild child({"-d", "out/", st, "junk.wav"}, folder.Path());
    child.Wait();
    EXPECT_EQ("Extraction(s) Started at \n"
              "        st.wav = " + std::to_string(fs::file_size(folder.File(st))) + " Bytes\n"
              "        junk.wav = 4 Bytes\n"
              "        -> Total = " + std::to_string(fs::file_size(folder.File(st)) + 4) + " Bytes\n"
              "        Processed st.wav\n"
              "        Error When Trying To Load junk.wav\n"
              "Extraction(s) Ended at \n\n",
              WithoutStamps(child.out));
}

TEST_F(CliSplit, LogFileIsContinuedButNotPrinted)
{
    const std::string mo = Wav("mo.wav", 1);
    CChild first({"--log", "runs.log", "-d", "out/", mo}, folder.Path());
    ASSERT_EQ(0, first.Wait());
    CChild second({"--log", "runs.log", "-d", "out/", mo}, folder.Path());
    ASSERT_EQ(0, second.Wait());
    EXPECT_EQ(first.out.size(), second.out.size());   // the earlier run is not shown again

    std::string saved;
    ASSERT_EQ(1, CLogFile::Read(folder.File("runs.log"), saved));
    std::string both = first.out + second.out, crlf;
    for (char ch : both)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(crlf, saved);

    CChild none({"-d", "out/", mo}, folder.Path());
    none.Wait();
    EXPECT_FALSE(fs::exists(folder.File("Duosplits.LOG")));
}

// A named pipe where the log file goes neither holds the run (opening it for reading
// would wait for a writer, opening it for writing for a reader) nor is taken for a file.
TEST_F(CliSplit, LogFileThatIsANamedPipeNeverHoldsTheRun)
{
    const std::string mo = Wav("mo.wav", 1);
    ASSERT_EQ(0, mkfifo(folder.File("pipe.log").c_str(), 0600));
    CChild child({"--log", "pipe.log", "-d", "out/", mo}, folder.Path());
    EXPECT_EQ(0, child.Wait());
    EXPECT_NE(std::string::npos, child.out.find("Extraction(s) Ended at "));
    EXPECT_TRUE(fs::is_fifo(folder.File("pipe.log")));
}

// A source that is a named pipe reads as the empty file it holds instead of waiting for a
// writer: no WAV file, in the summary as in the split.
TEST_F(CliSplit, SourceThatIsANamedPipeIsNoWaveFile)
{
    ASSERT_EQ(0, mkfifo(folder.File("fifo.wav").c_str(), 0600));
    CChild info({"--info", "fifo.wav"}, folder.Path());
    EXPECT_EQ(1, info.Wait());
    EXPECT_EQ("fifo.wav: Not a windows .WAV file !\n", info.out);
    CChild split({"-d", "out/", "fifo.wav"}, folder.Path());
    EXPECT_EQ(1, split.Wait());
    EXPECT_NE(std::string::npos, split.out.find("        fifo.wav = 0 Bytes\n"));
    EXPECT_NE(std::string::npos, split.out.find("        Error When Trying To Load fifo.wav\n"));
}

// An output that is a named pipe holds the job in pass 2: writing more than the pipe holds
// waits for a reader, and the test reads only when it lets the job go on. So the interrupt
// meets a running job whatever the machine's speed.
class CliInterrupt : public CliSplit
{
protected:
    void SetUp() override
    {
        CliSplit::SetUp();
        Wav("a.wav", 1);
        // 200 kB of output, more than a pipe holds
        WriteFileBytes(folder.File("big.wav"), MakeWav(1, 16, 8000, std::vector<int>(100000, 100)));
        Wav("b.wav", 1);
        ASSERT_EQ(0, mkfifo(folder.File("out/big_M.WAV").c_str(), 0600));
        m_pipe = open(folder.File("out/big_M.WAV").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(m_pipe, 0);
    }
    void TearDown() override { close(m_pipe); }
    // True once the job is writing big_M.WAV, and so is held inside pass 2.
    bool JobIsHeld()
    {
        for (int guard = 0; guard < 6000; ++guard) {   // a hang guard, not a time check
            int waiting = 0;
            if (ioctl(m_pipe, FIONREAD, &waiting) == 0 && waiting > 0)
                return true;
            poll(nullptr, 0, 10);
        }
        return false;
    }
    // Reads the pipe until the job has written the whole output and closed it.
    void ReleaseJob()
    {
        char buffer[65536];
        for (int guard = 0; guard < 6000; ++guard) {
            if (read(m_pipe, buffer, sizeof buffer) == 0)
                return;   // the job has closed the output
            poll(nullptr, 0, 1);
        }
    }

private:
    int m_pipe = -1;
};

TEST_F(CliInterrupt, CtrlCAbortsLikeTheAbortButton)
{
    CChild child({"-d", "out/", "a.wav", "big.wav", "b.wav"}, folder.Path());
    ASSERT_TRUE(JobIsHeld());
    child.Interrupt();
    ASSERT_TRUE(child.ReadUntil(true, "aborting"));
    ReleaseJob();
    EXPECT_EQ(130, child.Wait());
    // the file in hand is finished, the next one is not begun
    const std::string log = WithoutStamps(child.out);
    EXPECT_EQ("        Processed big.wav\n*** Extraction(s) Aborted at \n\n",
              log.substr(log.rfind("        Processed")));
    EXPECT_TRUE(fs::exists(folder.File("out/a_M.WAV")));
    EXPECT_FALSE(fs::exists(folder.File("out/b_M.WAV")));
}

TEST_F(CliInterrupt, SecondCtrlCEndsAtOnce)
{
    CChild child({"-d", "out/", "a.wav", "big.wav", "b.wav"}, folder.Path());
    ASSERT_TRUE(JobIsHeld());
    child.Interrupt();
    ASSERT_TRUE(child.ReadUntil(true, "aborting"));
    child.Interrupt();   // the job is still held by the pipe: only the second Ctrl-C can end it
    EXPECT_EQ(130, child.Wait());
    EXPECT_EQ(std::string::npos, child.out.find("Aborted"));
}

TEST(ConsoleProgress, OneLineCutToTheTerminal)
{
    STimeTexts times{"Time Remaining :   0h : 04m : 09s", "Elapsed Time :   0h : 01m : 23s",
                     "Total Time :   0h : 05m : 32s"};
    const std::string full = CConsoleTaskView::ProgressLine(
        "42.37 %", "Extracting Left && Right Audio Channels", "Loading a.wav", times, 200);
    EXPECT_EQ("42.37 %  Extracting Left & Right Audio Channels: Loading a.wav  elapsed 0h01m23s  left 0h04m09s",
              full);
    // a narrow terminal keeps the times and cuts the step
    const std::string narrow = CConsoleTaskView::ProgressLine(
        "42.37 %", "Extracting Left && Right Audio Channels", "Loading a.wav", times, 60);
    EXPECT_EQ(59u, narrow.size());
    EXPECT_EQ("42.37 %  Extracting Left &  elapsed 0h01m23s  left 0h04m09s", narrow);
    // no estimate yet: no remaining time
    EXPECT_EQ("0.00 %  Preparing Extraction: Getting x Infos",
              CConsoleTaskView::ProgressLine("0.00 %", "Preparing Extraction", "Getting x Infos", STimeTexts(), 80));
}

}   // namespace
