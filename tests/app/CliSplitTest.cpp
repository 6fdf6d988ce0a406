// duosplit-cli's split mode end to end: the program is run as a child process, its
// stdout, stderr and exit status read back; Ctrl-C is a real SIGINT.
#include "ConsoleTaskView.h"
#include "ExtractTestKit.h"
#include "LogFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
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
    // Stops the child (SIGSTOP) and returns once it stands still; Continue lets it go on.
    void Stop()
    {
        kill(m_pid, SIGSTOP);
        int status = 0;
        waitpid(m_pid, &status, WUNTRACED);
    }
    void Continue() { kill(m_pid, SIGCONT); }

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

// Ctrl-C while big.wav is being split. The child is stopped as soon as big's output shows
// under its temporary name, and checked to be still inside that file (its output not yet in
// place); a machine so slow that the file was done first gets a bigger one.
class CliInterrupt : public CliSplit
{
protected:
    void SetUp() override
    {
        CliSplit::SetUp();
        Wav("a.wav", 1);
        Wav("b.wav", 1);
    }
    // The names in out/ that are not temporary files.
    std::vector<std::string> OutputNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.File("out"))) {
            const std::string name = entry.path().filename().string();
            if (name[0] != '.')
                names.push_back(name);
        }
        return names;
    }
    // big.wav: 16-bit mono of the given size, a quarter of full scale throughout.
    void WriteBig(size_t dataBytes)
    {
        std::string wav = MakeWav(1, 16, 8000, {});
        wav.replace(4, 4, LittleEndian(uint32_t(36 + dataBytes)));
        wav.replace(40, 4, LittleEndian(uint32_t(dataBytes)));
        wav.append(dataBytes, '\x20');
        WriteFileBytes(folder.File("big.wav"), wav);
    }
    static std::string LittleEndian(uint32_t value)
    {
        std::string bytes;
        PutLe(bytes, value, 4);
        return bytes;
    }
    // Starts the split of a.wav, big.wav and b.wav with a big.wav of dataBytes, waits for
    // big's output to be opened, and stops the child there. False (the child killed) when
    // it was no longer inside big.wav by then.
    bool StartAndStopInsideBig(std::unique_ptr<CChild>& child, size_t dataBytes)
    {
        fs::remove_all(folder.File("out"));
        fs::create_directories(folder.File("out"));
        WriteBig(dataBytes);
        const int watch = inotify_init1(IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, folder.File("out").c_str(), IN_CREATE) < 0)
            return false;
        child = std::make_unique<CChild>(std::vector<std::string>{"-d", "out/", "a.wav", "big.wav", "b.wav"},
                                         folder.Path());
        bool seen = false;
        alignas(inotify_event) char buffer[4096];
        for (int guard = 0; guard < 6000 && !seen; ++guard) {   // a hang guard, not a time check
            pollfd ready{watch, POLLIN, 0};
            if (poll(&ready, 1, 10) <= 0)
                continue;
            const ssize_t got = read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                seen = seen || (event->len > 0 && std::string(event->name).rfind(".big_M.WAV", 0) == 0);
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        close(watch);
        if (seen)
            child->Stop();
        if (seen && !fs::exists(folder.File("out/big_M.WAV")))
            return true;
        child.reset();
        return false;
    }
};

// The front notices Ctrl-C within its 10 ms loop while the worker goes on with big.wav: an
// attempt in which the worker finished big.wav first (b.wav processed, or big's output in
// place) says nothing, and is made again with a bigger file.
TEST_F(CliInterrupt, CtrlCAbortsLikeTheAbortButton)
{
    for (size_t bytes = size_t(16) << 20;; bytes *= 4) {
        ASSERT_LE(bytes, size_t(256) << 20) << "the abort never landed inside big.wav";
        std::unique_ptr<CChild> child;
        if (!StartAndStopInsideBig(child, bytes))
            continue;
        child->Interrupt();
        child->Continue();
        ASSERT_TRUE(child->ReadUntil(true, "aborting"));
        EXPECT_EQ(130, child->Wait());
        const std::string log = WithoutStamps(child->out);
        if (log.find("Processed b.wav") != std::string::npos)
            continue;
        // the file in hand is finished, the next one is not begun
        EXPECT_EQ("        Processed big.wav\n*** Extraction(s) Aborted at \n\n",
                  log.substr(log.rfind("        Processed")));
        EXPECT_TRUE(fs::exists(folder.File("out/a_M.WAV")));
        const std::string output = ReadFileBytes(folder.File("out/big_M.WAV"));   // complete
        ASSERT_GT(output.size(), 44u);
        EXPECT_EQ(output.size() - 8, GetLe(output, 4, 4));
        EXPECT_EQ(bytes, GetLe(output, 40, 4));
        EXPECT_FALSE(fs::exists(folder.File("out/b_M.WAV")));
        return;
    }
}

TEST_F(CliInterrupt, SecondCtrlCEndsAtOnce)
{
    for (size_t bytes = size_t(16) << 20;; bytes *= 4) {
        ASSERT_LE(bytes, size_t(256) << 20) << "the second Ctrl-C never landed inside big.wav";
        std::unique_ptr<CChild> child;
        if (!StartAndStopInsideBig(child, bytes))
            continue;
        child->Interrupt();
        child->Continue();
        ASSERT_TRUE(child->ReadUntil(true, "aborting"));
        child->Interrupt();   // only the second Ctrl-C can end it before big.wav is done
        EXPECT_EQ(130, child->Wait());
        if (fs::exists(folder.File("out/big_M.WAV")))
            continue;
        EXPECT_EQ(std::string::npos, child->out.find("Aborted"));
        // nothing half-written stays under an output's name
        EXPECT_EQ(std::vector<std::string>{"a_M.WAV"}, OutputNames());
        return;
    }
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
