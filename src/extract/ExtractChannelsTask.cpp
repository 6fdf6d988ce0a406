#include "ExtractChannelsTask.h"

#include "AtomicFile.h"
#include "FailureReason.h"
#include "File.h"
#include "ParallelExtraction.h"
#include "PrintablePath.h"
#include "SourceExtraction.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/resource.h>

const char* const kExtractCreditText = "Duosplit version 1.0 by the Duosplit Project";
const char* const kExtractSoftwareTag = "Dsplit_V10";

namespace {

const std::string kIndent = "        ";

// Descriptors open now: the standard streams, whatever the front holds.
size_t CountOpenDescriptors(rlim_t limit)
{
    if (DIR* listing = opendir("/proc/self/fd")) {
        size_t count = 0;
        while (const dirent* entry = readdir(listing))
            count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(listing);
        return count > 0 ? count - 1 : 0;   // the listing's own
    }
    size_t count = 0;
    for (int fd = 0; fd < static_cast<int>(std::min<rlim_t>(limit, 65536)); ++fd)
        count += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    return count;
}

// How many outputs one split may open together: what the descriptor limit leaves beside
// those open now, less a few for the sources, the log's save, the locks of outputs waiting
// for their commit and the file layer's own work, shared by the splits of the run, so
// that a low limit (ulimit -n 64) splits in more groups instead of failing outputs.
// Counted once per run: the descriptors a run opens are closed by the next source.
size_t OutputsOpenTogether(unsigned jobs)
{
    const size_t kSpare = 8 + CAtomicFile::kKeptDescriptors + 2 * size_t(jobs);
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return CSourceSplit::kMaxOpenOutputs;
    const size_t used = CountOpenDescriptors(limit.rlim_cur) + kSpare;
    const size_t room = limit.rlim_cur > used ? static_cast<size_t>(limit.rlim_cur - used) : 1;
    return std::clamp<size_t>(room / std::max(jobs, 1u), 1, CSourceSplit::kMaxOpenOutputs);
}

// One run of the job: the state the two passes share.
class CExtractionRun
{
public:
    CExtractionRun(CTaskRunner* task, CExtractSource* source) : m_task(task), m_source(source) {}
    void Run();

private:
    void PassOne();
    bool PassTwo();   // false when aborted
    void SetUpContext();
    SSourceItem ItemAt(int row) const;
    // A dry run logs nothing: it writes nothing, its log included.
    void Log(const std::string& line)
    {
        if (!m_context.options.dryRun)
            m_task->AppendLog(line);
    }
    void LogStamped(const char* format)
    {
        if (!m_context.options.dryRun)
            m_task->LogTimeStamped(format);
    }

    CTaskRunner* m_task;
    CExtractSource* m_source;
    SExtractContext m_context;
    std::unique_ptr<COutputPlan> m_plan;
    std::mutex m_planMutex;
    int m_count = 0;
    uint64_t m_total = 0;
    uint64_t m_processed = 0;
};

void CExtractionRun::Run()
{
    const std::string destination = m_source->GetDestFolder();
    m_context.options = m_source->GetExtractOptions();
    m_context.stamp = m_task->GetTimeStamp();
    m_plan = std::make_unique<COutputPlan>(destination, m_context.options);
    LogStamped("Extraction(s) Started at %s\r\n");
    m_count = m_source->GetItemCount();
    m_task->SetTaskName("Preparing Extraction");
    m_task->ProgressPos = 0.0;
    m_task->ProgressMax = static_cast<double>(m_count) - 1.0;
    m_task->StartTiming();
    // A folder that cannot be tested (a path too long, no access) must not pass for a
    // missing one: the classic rule would then write the outputs somewhere else.
    if (const int error = TestDestFolder(destination); error != 0) {
        Log(kIndent + "Error When Trying To Save " + PrintablePath(destination) + "\r\n");
        m_source->OnFileFailed(destination, SaveFailureReason(error));
        m_source->OnExtractEvent(EExtractEvent::SaveFailed);
        m_task->SetStepName("Done");
        LogStamped("Extraction(s) Ended at %s\r\n\r\n");
        return;
    }
    // Each folder of the run is listed once for the files of killed runs, at its first
    // use; the destination's listing goes on while the sources are measured.
    CAtomicFile::ForgetSweptFolders();
    if (!m_context.options.dryRun)
        CAtomicFile::SweepFolderOnce(CFilePath(m_plan->GetDestination()).GetDirectory());
    PassOne();
    const bool completed = PassTwo();
    CAtomicFile::FinishSweeps();   // the run's folders are clean of killed runs' files when it ends
    if (!completed) {
        m_source->OnExtractEvent(EExtractEvent::Aborted);
        LogStamped("*** Extraction(s) Aborted at %s\r\n\r\n");
        return;
    }
    m_task->SetTaskName("Extracted Left && Right Audio Channels");
    m_task->SetStepName("Done");
    m_task->ProgressPos = m_task->ProgressMax.Get();
    LogStamped("Extraction(s) Ended at %s\r\n\r\n");
}

// Sizes are 64-bit and printed unsigned, so a batch past 4 GiB adds up correctly.
void CExtractionRun::PassOne()
{
    for (int i = 0; i < m_count; ++i) {
        m_task->ProgressPos = i;
        if (m_task->AbortRequested)
            break;
        const std::string path = m_source->GetItemPath(i).m_strPath;
        const std::string shown = PrintablePath(path);
        m_task->SetStepName("Getting " + shown + " Infos");
        // One open gives the length and the identity; a file that cannot be opened is
        // still a source, which no output may take the place of.
        CFile file;
        uint64_t size = 0;
        CFile::SFileId id;
        if (file.OpenRead(path)) {
            size = file.GetOpenLength();
            id = {file.GetDevice(), file.GetInode()};
            m_plan->AddSource(path, &id);
        } else if (CFile::IdentityOf(path, id)) {
            m_plan->AddSource(path, &id);
        }
        m_total += size;
        Log(kIndent + shown + " = " + std::to_string(size) + " Bytes\r\n");
    }
    Log(kIndent + "-> Total = " + std::to_string(m_total) + " Bytes\r\n");
}

// The plan is asked in source order, and only here, whatever thread splits the file.
void CExtractionRun::SetUpContext()
{
    m_context.maxOpenOutputs = OutputsOpenTogether(m_context.options.jobs);
    m_context.plan = [this](const SPlanInput& input) {
        std::lock_guard lock(m_planMutex);
        return m_plan->Plan(input);
    };
    m_context.rename = [this](SPlannedSource& entry, size_t k, const std::string& name) {
        std::lock_guard lock(m_planMutex);
        return m_plan->Rename(entry, k, name);
    };
    m_context.noteWritten = [this](const SPlannedSource& entry, const std::vector<bool>& saved,
                                   const std::vector<CFile::SFileId>& ids) {
        std::lock_guard lock(m_planMutex);
        m_plan->NoteWritten(entry, saved, ids);
    };
    m_context.sourcePath = [this](int row) { return m_source->GetItemPath(row).m_strPath; };
}

SSourceItem CExtractionRun::ItemAt(int row) const
{
    return {row, m_source->GetItemPath(row).m_strPath, m_source->GetItemSubfolder(row), m_source->GetItemChannels(row)};
}

// An empty batch (0 bytes) gets an empty range: the bar then reads full only at its end.
bool CExtractionRun::PassTwo()
{
    m_task->SetTaskName("Extracting Left && Right Audio Channels");
    m_task->ProgressPos = 0.0;
    m_task->ProgressMax = m_total > 0 ? static_cast<double>(m_total - 1) : 0.0;
    m_task->StartTiming();
    m_processed = 0;
    SetUpContext();
    CRunnerSink sink(m_task, m_source, m_context.options.dryRun);
    if (m_context.options.jobs > 1 && m_count > 1) {
        CParallelExtraction parallel(m_task, sink, m_context, m_context.options.jobs);
        return parallel.Run(
            m_count, [this](int row) { return ItemAt(row); }, m_processed);
    }
    CSourceExtraction extraction(m_context);
    for (int i = 0; i < m_count; ++i) {
        m_task->ProgressPos = static_cast<double>(m_processed);
        if (m_task->AbortRequested)
            return false;
        sink.BeginFile(m_processed);
        m_processed += extraction.Handle(ItemAt(i), sink);
    }
    return !m_task->AbortRequested;
}

}   // namespace

void ExtractChannelsTask(CTaskRunner* task, void* user)
{
    CExtractionRun run(task, static_cast<CExtractSource*>(user));
    run.Run();
}
