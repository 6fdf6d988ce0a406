#pragma once
// duosplit-cli run as a child process, its stdout, stderr and exit status read back, and
// the fixtures of its end-to-end tests.
#include "CliSignals.h"
#include "ConsoleTaskView.h"
#include "PendingFiles.h"
#include "ExtractTestKit.h"
#include "LogFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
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
    CChild(const std::vector<std::string>& args, const std::string& cwd, const std::function<void()>& setUp = {})
    {
        int outPipe[2], errPipe[2];
        if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(outPipe[1], STDOUT_FILENO);
            dup2(errPipe[1], STDERR_FILENO);
            close(outPipe[0]);
            close(errPipe[0]);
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
        close(outPipe[1]);
        close(errPipe[1]);
        m_out = outPipe[0];
        m_err = errPipe[0];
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
    pid_t Pid() const { return m_pid; }
    void Interrupt() { kill(m_pid, SIGINT); }
    void Signal(int signal) { kill(m_pid, signal); }
    // Stops the child (SIGSTOP) and returns once it stands still; Continue lets it go on.
    void Stop()
    {
        kill(m_pid, SIGSTOP);
        int status = 0;
        waitpid(m_pid, &status, WUNTRACED);
    }
    void Continue() { kill(m_pid, SIGCONT); }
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

// A signal while big.wav is being split. The child is stopped as soon as big's output
// shows under its temporary name, and checked to be still inside that file (its output not
// yet in place); an attempt on a machine so fast that the file was done first is made
// again with a bigger file.
class CliInterrupt : public CliSplit
{
protected:
    void SetUp() override
    {
        CliSplit::SetUp();
        Wav("a.wav", 1);
        Wav("b.wav", 1);
    }
    // Every name in out/, temporary files included.
    std::vector<std::string> OutNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.File("out")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Runs attempt with a child of args (which split a.wav, big.wav and b.wav into out/)
    // stopped inside big.wav. attempt returns false when the child got past big.wav before
    // its signals landed: then it runs again with a bigger big.wav.
    void WithChildInsideBig(const std::vector<std::string>& args, const std::function<bool(CChild&)>& attempt)
    {
        for (size_t bytes = size_t(16) << 20;; bytes *= 4) {
            ASSERT_LE(bytes, size_t(256) << 20) << "the signal never landed inside big.wav";
            std::unique_ptr<CChild> child;
            if (StartAndStopInsideBig(child, args, bytes) && attempt(*child))
                return;
        }
    }
    // True when big_M.WAV stands complete: its sizes those of m_bigBytes of data.
    bool BigOutputIsComplete() const
    {
        const std::string output = ReadFileBytes(folder.File("out/big_M.WAV"));
        return output.size() > 44 && output.size() - 8 == GetLe(output, 4, 4) && m_bigBytes == GetLe(output, 40, 4);
    }

private:
    // big.wav: 16-bit mono of the given size, a quarter of full scale throughout.
    void WriteBig(size_t dataBytes)
    {
        std::string wav = MakeWav(1, 16, 8000, {});
        std::string size;
        PutLe(size, uint32_t(36 + dataBytes), 4);
        PutLe(size, uint32_t(dataBytes), 4);
        wav.replace(4, 4, size.substr(0, 4));
        wav.replace(40, 4, size.substr(4, 4));
        wav.append(dataBytes, '\x20');
        WriteFileBytes(folder.File("big.wav"), wav);
        m_bigBytes = dataBytes;
    }
    bool StartAndStopInsideBig(std::unique_ptr<CChild>& child, const std::vector<std::string>& args, size_t bytes)
    {
        fs::remove_all(folder.File("out"));
        fs::create_directories(folder.File("out"));
        fs::remove(folder.File("runs.log"));   // left by an earlier attempt
        WriteBig(bytes);
        const int watch = inotify_init1(IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, folder.File("out").c_str(), IN_CREATE) < 0)
            return false;
        child = std::make_unique<CChild>(args, folder.Path());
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

    size_t m_bigBytes = 0;
};
