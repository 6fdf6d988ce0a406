#pragma once
// Where the handling of one source says what it does: the log lines, the step text, the
// progress within the file, and what the front is told (failures, notes, events, the
// file's report). CRunnerSink passes each call on at once to the task runner and the
// front; CRecordedSink keeps them, so that a file split on a helper thread can be told in
// source order once the files before it are done.
#include "ExtractSource.h"
#include "TaskRunner.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CExtractSink
{
public:
    virtual ~CExtractSink() = default;
    // A whole log line, its "\r\n" included.
    virtual void Log(const std::string& line) = 0;
    virtual void Step(const std::string& text) = 0;
    // The source bytes read so far (its header included, at most its length); a safe point
    // for a pause.
    virtual void Progress(uint64_t bytesDone) = 0;
    // CExtractSource::OnFileFailed, OnExtractEvent, OnFileNote and OnFileReport.
    virtual void Failed(const std::string& path, const std::string& reason) = 0;
    virtual void Event(EExtractEvent event) = 0;
    virtual void Note(const std::string& path, const std::string& note) = 0;
    virtual void Report(const SFileReport& report) = 0;
};

// The calls go to the runner and the front as they come; called on the runner's worker.
// A dry run logs nothing: it only tells the front what the run would do.
class CRunnerSink : public CExtractSink
{
public:
    CRunnerSink(CTaskRunner* task, CExtractSource* source, bool dryRun) : m_task(task), m_source(source), m_dry(dryRun)
    {}
    // The progress of the file in hand counts from base.
    void BeginFile(uint64_t base) { m_base = base; }
    void Log(const std::string& line) override;
    void Step(const std::string& text) override { m_task->SetStepName(text); }
    void Progress(uint64_t bytesDone) override;
    void Failed(const std::string& path, const std::string& reason) override { m_source->OnFileFailed(path, reason); }
    void Event(EExtractEvent event) override { m_source->OnExtractEvent(event); }
    void Note(const std::string& path, const std::string& note) override { m_source->OnFileNote(path, note); }
    void Report(const SFileReport& report) override { m_source->OnFileReport(report); }

private:
    CTaskRunner* m_task;
    CExtractSource* m_source;
    bool m_dry;
    uint64_t m_base = 0;
};

// Keeps every call but the step text and the progress, which the owner reads while the
// file is split (from another thread); Replay passes the kept calls on in their order.
class CRecordedSink : public CExtractSink
{
public:
    // Told at every Progress call, on the splitting thread: where a pause holds it.
    std::function<void()> onCheckpoint;

    void Log(const std::string& line) override;
    void Step(const std::string& text) override;
    void Progress(uint64_t bytesDone) override;
    void Failed(const std::string& path, const std::string& reason) override;
    void Event(EExtractEvent event) override;
    void Note(const std::string& path, const std::string& note) override;
    void Report(const SFileReport& report) override;

    uint64_t GetBytesDone() const { return m_done.load(std::memory_order_relaxed); }
    std::string GetStep() const;
    void Replay(CExtractSink& target) const;

private:
    enum class EKind
    {
        Log,
        Failed,
        Event,
        Note,
        Report
    };
    struct SCall
    {
        EKind kind;
        std::string path, text;
        EExtractEvent event = EExtractEvent::LoadFailed;
    };

    std::vector<SCall> m_calls;
    std::vector<SFileReport> m_reports;
    std::atomic<uint64_t> m_done{0};
    mutable std::mutex m_stepMutex;
    std::string m_step;
};
