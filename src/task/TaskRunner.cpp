#include "TaskRunner.h"

#include <chrono>
#include <cmath>
#include <cstdio>

uint32_t MonotonicMilliseconds()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(ms);   // wraps modulo 2^32, as the time texts expect
}

CTaskRunner::CTaskRunner(MilliClock clock) :
    m_clock(std::move(clock)),
    m_sleeper([](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
    m_procedure(DemoTaskProc)
{
    m_startTime = Now();
    m_pauseTime = m_startTime.Get();
}

CTaskRunner::~CTaskRunner()
{
    // A front that forgot OnDestroy must not leave a worker touching a dead object.
    if (m_worker.joinable()) {
        // The order matters: the flag asks the procedure to stop, the open gate frees a paused
        // worker, and serving its view calls lets it reach its end. Joining first could wait
        // forever on a worker that is itself waiting.
        AbortRequested = 1;
        m_gate.Open();
        while (WaitAndServe(10)) {}
        m_worker.join();
    }
}

void CTaskRunner::SetSleeper(std::function<void(uint32_t)> sleeper) { m_sleeper = std::move(sleeper); }

// ---------------------------------------------------------------------------------------
// Task-procedure operations

void CTaskRunner::SetTaskProc(TaskProc procedure, void* user)
{
    PassGate();
    m_procedure = procedure;
    m_userData = user;
}

void CTaskRunner::StartTiming()
{
    PassGate();
    std::lock_guard lock(m_mutex);   // Continue moves StartTime too
    const uint32_t now = Now();
    m_startTime = now;
    m_pauseTime = now;
    // Any value other than the current position will do: the next update then sees a move and
    // computes the estimates.
    m_lastShownPos = ProgressPos - 1.0;
}

void CTaskRunner::ResetAbort()
{
    PassGate();
    AbortRequested = 0;
    SetButtons([](STaskButtons& b) {
        b.abortEnabled = true;
        b.pauseEnabled = true;
    });
}

void CTaskRunner::RepaintProgress()
{
    PassGate();
    Post([this] {
        UpdateTimeTextsHere();
        m_view->DrawProgress();
    });
}

void CTaskRunner::UpdateTimeTexts()
{
    PassGate();
    Post([this] { UpdateTimeTextsHere(); });
}

void CTaskRunner::SetTaskName(const std::string& text)
{
    PassGate();
    m_taskName = text;
    Post([this, text] { m_view->ShowTaskName(text); });
}

void CTaskRunner::SetStepName(const std::string& text)
{
    PassGate();
    m_stepName = text;
    Post([this, text] { m_view->ShowStepName(text); });
}

void CTaskRunner::Sleep(uint32_t milliseconds)
{
    PassGate();
    m_sleeper(milliseconds);
    // A pause that began during the sleep takes hold here, before the procedure goes on.
    PassGate();
}

void CTaskRunner::Checkpoint() { PassGate(); }

// ---------------------------------------------------------------------------------------
// Time texts

std::string CTaskRunner::FormatHms(uint32_t ms)
{
    char text[48];
    // 3725000 ms gives "  1h : 02m : 05s"; part seconds are dropped.
    std::snprintf(text, sizeof text, "%3uh : %02um : %02us", ms / 3600000u, (ms / 60000u) % 60u, (ms / 1000u) % 60u);
    return text;
}

// Runs on the front's thread only, so the texts and LastShownPos have one writer.
void CTaskRunner::UpdateTimeTextsHere()
{
    const uint32_t now = Now();
    if (m_view == nullptr)
        return;
    // Unsigned subtraction stays right across a clock wrap: a start of 4294967000 and a now of 704
    // give 1000 ms.
    const uint32_t elapsed = now - m_startTime.Get();
    const double pos = ProgressPos;
    if (!(pos == m_lastShownPos.Get()) && ShowEstimates)
        ComputeEstimates(pos, elapsed);
    m_timeTexts.elapsed = "Elapsed Time : " + FormatHms(elapsed);
    m_lastShownPos = pos;
    m_view->ShowTimeTexts(m_timeTexts);
}

// No progress yet, a position before the start, an empty range or a NaN give no estimate:
// the texts keep what they showed. Past the end counts as the end (nothing remaining).
void CTaskRunner::ComputeEstimates(double pos, uint32_t elapsed)
{
    double ratio = (pos - ProgressMin) / (ProgressMax - ProgressMin);
    // Written as a negation so that a NaN, which fails every ordered comparison, is turned away
    // too.
    if (!(ratio > 0.0))
        return;
    if (ratio > 1.0)
        ratio = 1.0;
    const double total = static_cast<double>(elapsed) / ratio;
    if (!std::isfinite(total))
        return;
    // Converting a double beyond the 32-bit range is undefined, so fmod wraps it first. With 30000
    // ms elapsed at ratio 0.25, the total is 120000 and the remaining time 90000.
    const uint32_t totalMs = static_cast<uint32_t>(std::fmod(std::round(total), 4294967296.0));
    const uint32_t remainingMs = totalMs - elapsed;
    m_timeTexts.remaining = "Time Remaining : " + FormatHms(remainingMs);
    m_timeTexts.total = "Total Time : " + FormatHms(totalMs);
}

double CTaskRunner::ProgressRatio() const
{
    const double pos = ProgressPos, lo = ProgressMin, hi = ProgressMax;
    // An empty or reversed range, or a NaN bound, is settled here, before the division.
    if (!(hi > lo))
        return pos >= hi ? 1.0 : 0.0;
    const double ratio = (pos - lo) / (hi - lo);
    if (!(ratio > 0.0))
        return 0.0;
    return ratio > 1.0 ? 1.0 : ratio;
}

std::string CTaskRunner::PercentText() const
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %%", ProgressRatio() * 100.0);
    return text;
}

int CTaskRunner::BarSplitX(int left, int right) const
{
    // Going through double keeps right - left from overflowing an int. From 0 to 10 at ratio 0.25,
    // 2.5 rounds to 3.
    return static_cast<int>(std::round(left + (static_cast<double>(right) - left) * ProgressRatio()));
}

// ---------------------------------------------------------------------------------------
// Log

void CTaskRunner::SetLogFileName(const std::string& name)
{
    PassGate();
    m_log.SetFileName(name);
}

void CTaskRunner::SetLogOptions(int showOld, int fresh, uint32_t limit)
{
    PassGate();
    m_log.SetOptions(showOld, fresh, limit);
}

void CTaskRunner::ClearLog()
{
    PassGate();
    m_log.Clear();
}

void CTaskRunner::AppendLog(const std::string& text)
{
    PassGate();
    // The log must hold the text before the box is refreshed, because a rebuilt box text is read
    // from the log.
    m_log.Append(text);
    ShowLogNow(text, true);
}

void CTaskRunner::SetLogText(const std::string& text)
{
    PassGate();
    m_log.SetText(text);
    ShowLogNow(text, false);
}

// A line that extends the box travels alone; only a change that rebuilds the box (the
// first line, SetLogText) carries the box's whole text.
void CTaskRunner::ShowLogNow(const std::string& appended, bool isAppend)
{
    if (m_view == nullptr)
        return;
    const bool extends = m_log.BoxChangeExtends(isAppend);
    Post([this, appended, extends, box = extends ? std::string() : m_log.BoxText()] {
        ShowLogHere(appended, extends, box);
    });
}

// Where the view calls run: the box's text grows by the line, or is the one given.
void CTaskRunner::ShowLogHere(const std::string& appended, bool extends, const std::string& boxText)
{
    if (extends)
        m_viewBoxText += appended;
    else
        m_viewBoxText = boxText;
    m_view->ShowLog(m_viewBoxText, appended, extends, true);
}

std::string CTaskRunner::GetTimeStamp()
{
    PassGate();
    return m_log.TimeStamp();
}

void CTaskRunner::LogTimeStamped(const char* format)
{
    const std::string stamp = GetTimeStamp();
    // The first call only measures. The buffer then has one character more for the terminator that
    // snprintf writes, and the last resize drops it.
    const int length = std::snprintf(nullptr, 0, format, stamp.c_str());
    if (length < 0)
        return;
    std::string line(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(line.data(), line.size(), format, stamp.c_str());
    line.resize(static_cast<size_t>(length));
    AppendLog(line);
}
