#include "ConsoleTaskView.h"

#include "PrintablePath.h"

#include <cerrno>
#include <cstdio>
#include <stdio_ext.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// "&&" is how the task names write one ampersand.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&')
            ++i;
    }
    return out;
}

// "Elapsed Time :   0h : 01m : 23s" -> "0h01m23s": the console line has little room.
std::string CompactTime(const std::string& text)
{
    const size_t colon = text.find(" : ");
    std::string out;
    if (colon == std::string::npos)
        return out;
    for (size_t i = colon + 3; i < text.size(); ++i)
        if (text[i] != ' ' && text[i] != ':')
            out += text[i];
    return out;
}

// "0h01m23s" -> 83; -1 when the text is not of that form.
long long CompactSeconds(const std::string& compact)
{
    unsigned hours = 0, minutes = 0, seconds = 0;
    char end = 0;
    if (std::sscanf(compact.c_str(), "%uh%um%us%c", &hours, &minutes, &seconds, &end) != 3)
        return -1;
    return (hours * 60LL + minutes) * 60 + seconds;
}

// The time left: the total estimate less the elapsed time (never below zero); without
// both, the runner's remaining text as it is.
std::string TimeLeft(const STimeTexts& times)
{
    const std::string remaining = CompactTime(times.remaining);
    const long long total = CompactSeconds(CompactTime(times.total));
    const long long elapsed = CompactSeconds(CompactTime(times.elapsed));
    if (remaining.empty() || total < 0 || elapsed < 0)
        return remaining;
    const long long left = total > elapsed ? total - elapsed : 0;
    char text[48];
    std::snprintf(text, sizeof text, "%lldh%02lldm%02llds", left / 3600, left / 60 % 60, left % 60);
    return text;
}

}   // namespace

CConsoleTaskView::CConsoleTaskView(const CTaskRunner& runner, bool progress, std::FILE* out, std::FILE* err) :
    m_runner(runner), m_progress(progress), m_out(out), m_err(err)
{}

void CConsoleTaskView::ShowTaskName(const std::string& text)
{
    m_taskName = text;
    RedrawProgress();
}

void CConsoleTaskView::ShowStepName(const std::string& text)
{
    m_stepName = text;
    RedrawProgress();
}

// Only what the run appends is printed: the box's earlier log is already in the file.
void CConsoleTaskView::ShowLog(const std::string&, const std::string& appended, bool, bool)
{
    if (appended.empty() || m_outError != 0 || !m_logShown)
        return;
    ClearProgress();
    std::string text;
    text.reserve(appended.size());
    for (size_t i = 0; i < appended.size(); ++i) {
        if (appended[i] == '\r' && i + 1 < appended.size() && appended[i + 1] == '\n')
            continue;
        text += appended[i];
    }
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), m_out) != text.size())
        StopOutput();
    RedrawProgress();
}

// The lines of a batch of small files go out together: the front flushes them every few
// milliseconds, and before anything it writes to stderr, so the two keep their order.
void CConsoleTaskView::FlushLog()
{
    if (m_outError != 0)
        return;
    errno = 0;
    if (std::fflush(m_out) != 0)
        StopOutput();
}

// The reader has gone: the run goes on unprinted, and what could not be written is
// dropped so that no later flush tries again (the front reports the error).
void CConsoleTaskView::StopOutput()
{
    m_outError = errno != 0 ? errno : EIO;
    __fpurge(m_out);
    std::clearerr(m_out);
}

// Called on every refresh tick: the elapsed time moves every second even while the
// position stands still within a long file.
void CConsoleTaskView::ShowTimeTexts(const STimeTexts& texts)
{
    const bool secondMoved = texts.elapsed != m_times.elapsed;
    m_times = texts;
    RedrawProgress(secondMoved);
}

void CConsoleTaskView::PrintNote(const std::string& text)
{
    if (text.empty())
        return;
    FlushLog();
    ClearProgress();
    std::fwrite(text.data(), 1, text.size(), m_err);
    std::fflush(m_err);
    RedrawProgress();
}

void CConsoleTaskView::PrintOut(const std::string& text)
{
    if (text.empty() || m_outError != 0)
        return;
    ClearProgress();
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), m_out) != text.size())
        StopOutput();
    RedrawProgress();
}

void CConsoleTaskView::DrawProgress() { RedrawProgress(); }

std::string CConsoleTaskView::ProgressLine(const std::string& percent, const std::string& taskName,
                                           const std::string& stepName, const STimeTexts& times, int width)
{
    // The texts carry paths: a control character in one would steer the terminal or break
    // the line, so it shows as '?'.
    std::string line = percent + "  " + PrintablePath(Unescape(taskName));
    if (!stepName.empty())
        line += ": " + PrintablePath(stepName);
    const std::string elapsed = CompactTime(times.elapsed);
    const std::string remaining = TimeLeft(times);
    std::string tail;
    if (!elapsed.empty())
        tail += "  elapsed " + elapsed;
    if (!remaining.empty())
        tail += "  left " + remaining;
    const size_t room = width > 1 ? static_cast<size_t>(width - 1) : 0;
    if (line.size() + tail.size() > room)   // the step gives way first, the times stay
        line = line.substr(0, room > tail.size() ? room - tail.size() : 0);
    return (line + tail).substr(0, room);
}

// A batch of small files changes the step and prints lines hundreds of times a second: a
// terminal shown more than about 10 lines a second flickers and costs the run its time.
// What was left out is drawn by a later call; the refresh ticks come every 80 ms.
void CConsoleTaskView::RedrawProgress(bool force)
{
    if (!m_progress)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - m_lastDraw < std::chrono::milliseconds(100))
        return;
    const std::string line = ProgressLine(m_runner.PercentText(), m_taskName, m_stepName, m_times, TerminalWidth());
    if (m_shownLength > 0 && line == m_shownLine)
        return;   // nothing moved: the terminal is spared
    std::string text = "\r";
    text += line;
    if (line.size() < m_shownLength) {
        text.append(m_shownLength - line.size(), ' ');
        text += '\r';
        text += line;
    }
    std::fwrite(text.data(), 1, text.size(), m_err);
    std::fflush(m_err);
    m_shownLine = line;
    m_shownLength = line.size();
    m_lastDraw = now;
}

void CConsoleTaskView::ClearProgress()
{
    if (!m_progress || m_shownLength == 0)
        return;
    std::string text(m_shownLength + 2, ' ');
    text.front() = '\r';
    text.back() = '\r';
    std::fwrite(text.data(), 1, text.size(), m_err);
    std::fflush(m_err);
    m_shownLength = 0;
}

int CConsoleTaskView::TerminalWidth() const
{
    winsize size{};
    if (ioctl(fileno(m_err), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}
