#include "TaskLog.h"

#include "LogFile.h"

#include <climits>
#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {
const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
// Room for the truncation mark that a saved log begins with, so that a log saved with
// the same limit is shown whole.
constexpr uint64_t kMarkLength = 19;
}   // namespace

CTaskLog::CTaskLog()
{
    m_programFolder = ExecutableFolder();
    SetFileName("TasksDone.log");
}

// The program's own path, not the current directory: that is where the log file lives.
std::string CTaskLog::ExecutableFolder()
{
    std::vector<char> path(PATH_MAX + 1);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return std::string();
    const std::string exe(path.data(), static_cast<size_t>(length));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

void CTaskLog::SetProgramFolder(const std::string& folder)
{
    m_programFolder = folder;
    if (!m_programFolder.empty() && m_programFolder.back() != '/')
        m_programFolder += '/';
}

void CTaskLog::SetFileName(const std::string& name)
{
    m_fileName = m_programFolder + name;   // no folder known: the bare name
}

void CTaskLog::SetOptions(int showOld, int fresh, uint32_t limit)
{
    m_oldText.clear();
    m_oldCut = false;
    m_saveError.clear();
    m_boxTextSent = false;
    m_showOld = showOld;
    m_fresh = fresh;
    m_limit = limit > 64 ? limit : 64;
    m_save = 1;
    if (fresh) {
        m_showOld = 0;
        return;
    }
    // Only the tail that can be kept is read, whatever the file's size; missing or
    // damaged: what it gives.
    CLogFile::ReadTail(m_fileName, uint64_t(m_limit) + kMarkLength, m_oldText, m_oldCut);
}

void CTaskLog::Clear()
{
    m_oldText.clear();
    m_oldCut = false;
    m_boxTextSent = false;
    m_save = 0;
}

std::string CTaskLog::BoxText() const { return m_showOld ? m_oldText + m_text : m_text; }

bool CTaskLog::BoxChangeExtends(bool isAppend)
{
    const bool extends = isAppend && m_boxTextSent;
    m_boxTextSent = true;
    return extends;
}

// English names whatever the process locale: a Qt program sets the user's locale, and
// strftime would then follow it.
std::string CTaskLog::FormatTimeStamp(int year, int month, int day, int weekday, int hour, int minute, int second)
{
    const char* dayName = weekday >= 0 && weekday < 7 ? kWeekdays[weekday] : "?";
    const char* monthName = month >= 1 && month <= 12 ? kMonths[month - 1] : "?";
    char text[96];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d - %s, %s %02d, %d", hour, minute, second, dayName, monthName, day,
                  year);
    return text;
}

std::string CTaskLog::TimeStamp() const
{
    if (m_timeStampSource)
        return m_timeStampSource();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FormatTimeStamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday, local.tm_hour,
                           local.tm_min, local.tm_sec);
}

// The file is read again under its lock at the save, so that a run that saved meanwhile
// (another program with the same log) keeps its lines; the text loaded at the start is
// continued only when the file has gone.
int CTaskLog::Save()
{
    CLogFile::SSave save;
    save.text = m_text;
    save.limit = m_limit;
    save.continueOld = !m_fresh;
    save.oldText = m_oldText;
    save.oldCut = m_oldCut;
    save.stopWaiting = m_saveInterrupt;
    if (!CLogFile::Save(m_fileName, save, m_saveError))
        return 0;   // both texts stay and go into the next save
    m_oldText.clear();
    m_oldCut = false;
    m_text.clear();
    m_boxTextSent = false;
    return 1;
}
