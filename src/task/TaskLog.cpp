// The log members of CTaskRunner: the two texts, the log box rule, the time stamp, the
// log file's name, loading and saving with its truncation rule.
#include "LogFile.h"
#include "TaskRunner.h"

#include <climits>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {
const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
// Room for the truncation mark that a saved log begins with, so that a log saved with
// the same limit is shown whole.
constexpr uint64_t kMarkLength = 19;
}   // namespace

// The program's own path, not the current directory: that is where the log file lives.
// Returns the folder with its trailing '/', or empty when the path cannot be read.
std::string CTaskRunner::ExecutableFolder()
{
    std::vector<char> path(PATH_MAX + 1);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return std::string();
    const std::string exe(path.data(), static_cast<size_t>(length));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

void CTaskRunner::SetProgramFolder(const std::string& folder)
{
    m_programFolder = folder;
    if (!m_programFolder.empty() && m_programFolder.back() != '/')
        m_programFolder += '/';
}

void CTaskRunner::SetLogFileName(const std::string& name)
{
    PassGate();
    m_logFileName = m_programFolder + name;   // no folder known: the bare name
}

void CTaskRunner::SetLogOptions(int showOld, int fresh, uint32_t limit)
{
    PassGate();
    m_oldLogText.clear();
    m_oldLogCut = false;
    m_logSaveError.clear();
    m_boxTextSent = false;
    m_showOldLog = showOld;
    m_freshLog = fresh;
    m_logLimit = limit > 64 ? limit : 64;
    m_saveLog = 1;
    if (fresh) {
        m_showOldLog = 0;
        return;
    }
    // Only the tail that can be kept is read, whatever the file's size; missing or
    // damaged: what it gives.
    CLogFile::ReadTail(m_logFileName, uint64_t(m_logLimit) + kMarkLength, m_oldLogText, m_oldLogCut);
}

void CTaskRunner::ClearLog()
{
    PassGate();
    m_oldLogText.clear();
    m_oldLogCut = false;
    m_boxTextSent = false;
    m_saveLog = 0;
}

void CTaskRunner::AppendLog(const std::string& text)
{
    PassGate();
    m_logText += text;
    ShowLogNow(text, true);
}

void CTaskRunner::SetLogText(const std::string& text)
{
    PassGate();
    m_logText = text;
    ShowLogNow(text, false);
}

std::string CTaskRunner::LogBoxText() const
{
    return m_showOldLog ? m_oldLogText + m_logText : m_logText;
}

void CTaskRunner::ShowLogNow(const std::string& appended, bool isAppend)
{
    if (m_view == nullptr)
        return;
    const bool extends = isAppend && m_boxTextSent;
    if (extends)
        m_boxText += appended;
    else
        m_boxText = LogBoxText();
    m_boxTextSent = true;
    Invoke([&] { m_view->ShowLog(m_boxText, appended, extends, true); });
}

void CTaskRunner::SetTimeStampSource(std::function<std::string()> source)
{
    m_timeStampSource = std::move(source);
}

// English names whatever the process locale: a Qt program sets the user's locale, and
// strftime would then follow it.
std::string CTaskRunner::FormatTimeStamp(int year, int month, int day, int weekday, int hour,
                                         int minute, int second)
{
    const char* dayName = weekday >= 0 && weekday < 7 ? kWeekdays[weekday] : "?";
    const char* monthName = month >= 1 && month <= 12 ? kMonths[month - 1] : "?";
    char text[96];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d - %s, %s %02d, %d", hour, minute, second,
                  dayName, monthName, day, year);
    return text;
}

std::string CTaskRunner::GetTimeStamp()
{
    PassGate();
    if (m_timeStampSource)
        return m_timeStampSource();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FormatTimeStamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
                           local.tm_hour, local.tm_min, local.tm_sec);
}

void CTaskRunner::LogTimeStamped(const char* format)
{
    const std::string stamp = GetTimeStamp();
    const int length = std::snprintf(nullptr, 0, format, stamp.c_str());
    if (length < 0)
        return;
    std::string line(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(line.data(), line.size(), format, stamp.c_str());
    line.resize(static_cast<size_t>(length));
    AppendLog(line);
}

// The file is read again under its lock at the save, so that a run that saved meanwhile
// (another program with the same log) keeps its lines; the text loaded at the start is
// continued only when the file has gone.
int CTaskRunner::SaveLogFile()
{
    CLogFile::SSave save;
    save.text = m_logText;
    save.limit = m_logLimit;
    save.continueOld = !m_freshLog;
    save.oldText = m_oldLogText;
    save.oldCut = m_oldLogCut;
    if (!CLogFile::Save(m_logFileName, save, m_logSaveError))
        return 0;   // both texts stay and go into the next save
    m_oldLogText.clear();
    m_oldLogCut = false;
    m_logText.clear();
    m_boxTextSent = false;
    return 1;
}
