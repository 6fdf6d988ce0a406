#pragma once
// duosplit-cli run as a child process, its stdout, stderr and exit status read back, and
// the fixtures of its end-to-end tests.
#include "CliSignals.h"
#include "ConsoleTaskView.h"
#include "PendingFiles.h"
#include "ExtractTestKit.h"
#include "LogFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

// One run of duosplit-cli with its two output streams on pipes. setUp, when given, runs
// in the child just before the program starts (limits, signal dispositions).
class CChild
{
public:
    CChild(const std::vector<std::string>& args, const std::string& cwd,
           const std::function<void()>& setUp = {})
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
            if (setUp)
                setUp();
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
    void Signal(int signal) { kill(m_pid, signal); }
    // Closes the reading end of stdout, as `| head` does once it has read enough.
    void CloseOut()
    {
        close(m_out);
        m_out = -1;
    }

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
