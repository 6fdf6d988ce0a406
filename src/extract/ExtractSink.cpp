/*
 * Passes a source's messages straight to the task runner, or keeps them in a list that Replay
 * later hands to another sink in the same order. While a file is split, another thread may read
 * the step text (under a mutex) and the byte count (an atomic). The call list and the reports have
 * no lock, so Replay must wait until recording has ended.
 */
#include "ExtractSink.h"

void CRunnerSink::Log(const std::string& line)
{
    if (!m_dry)
        m_task->AppendLog(line);
}

void CRunnerSink::Progress(uint64_t bytesDone)
{
    m_task->ProgressPos = static_cast<double>(m_base + bytesDone);
    m_task->Checkpoint();
}

void CRecordedSink::Log(const std::string& line) { m_calls.push_back({EKind::Log, std::string(), line}); }

void CRecordedSink::Step(const std::string& text)
{
    std::lock_guard lock(m_stepMutex);
    m_step = text;
}

std::string CRecordedSink::GetStep() const
{
    std::lock_guard lock(m_stepMutex);
    return m_step;
}

void CRecordedSink::Progress(uint64_t bytesDone)
{
    m_done.store(bytesDone, std::memory_order_relaxed);
    if (onCheckpoint)
        onCheckpoint();
}

void CRecordedSink::Failed(const std::string& path, const std::string& reason)
{
    m_calls.push_back({EKind::Failed, path, reason});
}

void CRecordedSink::Event(EExtractEvent event) { m_calls.push_back({EKind::Event, {}, {}, event}); }

void CRecordedSink::Note(const std::string& path, const std::string& note)
{
    m_calls.push_back({EKind::Note, path, note});
}

void CRecordedSink::Report(const SFileReport& report)
{
    // Only a marker joins the call list. Replay pairs the nth marker with m_reports[n], so these
    // two pushes must stay together.
    m_calls.push_back({EKind::Report, {}, {}});
    m_reports.push_back(report);
}

void CRecordedSink::Replay(CExtractSink& target) const
{
    size_t report = 0;
    for (const SCall& call : m_calls) {
        switch (call.kind) {
        case EKind::Log: target.Log(call.text); break;
        case EKind::Failed: target.Failed(call.path, call.text); break;
        case EKind::Event: target.Event(call.event); break;
        case EKind::Note: target.Note(call.path, call.text); break;
        case EKind::Report: target.Report(m_reports[report++]); break;
        }
    }
}
