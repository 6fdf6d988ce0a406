#include "ExtractChannelsTask.h"

#include "Checkpoint.h"
#include "FailureReason.h"
#include "File.h"
#include "PrintablePath.h"
#include "WaveSound.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <sys/stat.h>
#include <utility>

const char* const kExtractCreditText = "Duosplit version 1.0 by the Duosplit Project";
const char* const kExtractSoftwareTag = "Dsplit_V10";

namespace {

const char kIndent[] = "        ";

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < static_cast<int>(sizeof text))
        return text;
    std::string longer(static_cast<size_t>(length) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(longer.data(), longer.size(), format, args);
    va_end(args);
    longer.resize(static_cast<size_t>(length));
    return longer;
}

using FileId = std::pair<dev_t, ino_t>;

bool GetFileId(const std::string& path, FileId& id)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return false;
    id = {info.st_dev, info.st_ino};
    return true;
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
    void HandleFile(const CFilePath& path);
    void SaveChannel(const CWaveSound& sound, int channel, const std::string& title,
                     const char* suffix, const char* stepText);
    void SaveNumberedChannels(const CWaveSound& sound, const std::string& title);
    bool IsBatchSource(const std::string& output) const;
    void Note(EExtractEvent event) { m_source->OnExtractEvent(event); }
    void Note(EExtractEvent event, const std::string& path, const std::string& reason)
    {
        m_source->OnFileFailed(path, reason);
        Note(event);
    }

    CTaskRunner* m_task;
    CExtractSource* m_source;
    CFilePath m_outPath;
    std::string m_stamp;
    int m_count = 0;
    uint64_t m_total = 0;
    uint64_t m_processed = 0;
    std::set<FileId> m_sources;
};

void CExtractionRun::Run()
{
    m_outPath = CFilePath(NormaliseDestFolder(m_source->GetDestFolder()));
    m_stamp = m_task->GetTimeStamp();
    m_task->LogTimeStamped("Extraction(s) Started at %s\r\n");
    m_count = m_source->GetItemCount();
    m_task->SetTaskName("Preparing Extraction");
    m_task->ProgressPos = 0.0;
    m_task->ProgressMax = static_cast<double>(m_count) - 1.0;
    m_task->StartTiming();
    PassOne();
    if (!PassTwo()) {
        Note(EExtractEvent::Aborted);
        m_task->LogTimeStamped("*** Extraction(s) Aborted at %s\r\n\r\n");
        return;
    }
    m_task->SetTaskName("Extracted Left && Right Audio Channels");
    m_task->SetStepName("Done");
    m_task->ProgressPos = m_task->ProgressMax.Get();
    m_task->LogTimeStamped("Extraction(s) Ended at %s\r\n\r\n");
}

// Sizes are 64-bit and printed unsigned, so a batch past 4 GiB adds up correctly.
void CExtractionRun::PassOne()
{
    for (int i = 0; i < m_count; ++i) {
        m_task->ProgressPos = i;
        if (m_task->AbortRequested)
            break;
        const std::string path = m_source->GetItemPath(i).m_strPath;
        m_task->SetStepName("Getting " + PrintablePath(path) + " Infos");
        const uint64_t size = GetFileLength64(path);
        m_total += size;
        FileId id;
        if (GetFileId(path, id))
            m_sources.insert(id);
        m_task->AppendLog(Format("%s%s = %llu Bytes\r\n", kIndent, PrintablePath(path).c_str(),
                                 static_cast<unsigned long long>(size)));
    }
    m_task->AppendLog(Format("%s-> Total = %llu Bytes\r\n", kIndent,
                             static_cast<unsigned long long>(m_total)));
}

// An empty batch (0 bytes) gets an empty range: the bar then reads full only at its end.
bool CExtractionRun::PassTwo()
{
    m_task->SetTaskName("Extracting Left && Right Audio Channels");
    m_task->ProgressPos = 0.0;
    m_task->ProgressMax = m_total > 0 ? static_cast<double>(m_total - 1) : 0.0;
    m_task->StartTiming();
    m_processed = 0;
    for (int i = 0; i < m_count; ++i) {
        m_task->ProgressPos = static_cast<double>(m_processed);
        if (m_task->AbortRequested)
            return false;
        const CFilePath path = m_source->GetItemPath(i);
        HandleFile(path);
        m_processed += GetFileLength64(path.m_strPath);
    }
    return !m_task->AbortRequested;
}

void CExtractionRun::HandleFile(const CFilePath& path)
{
    const std::string shown = PrintablePath(path.m_strPath);
    m_task->SetStepName("Loading " + shown);
    CWaveSound sound;
    if (!sound.LoadFromFile(path.m_strPath)) {
        m_task->AppendLog(kIndent + std::string("Error When Trying To Load ") + shown + "\r\n");
        Note(EExtractEvent::LoadFailed, path.m_strPath, LoadFailureReason(sound, path.m_strPath));
        return;
    }
    const std::string title = path.GetTitle();
    switch (sound.GetChannelCount()) {
    case 2:
        SaveChannel(sound, 0, title, "_L.WAV", "Saving Left Audio Part To ");
        SaveChannel(sound, 1, title, "_R.WAV", "Saving Right Audio Part To ");
        break;
    case 1:
        SaveChannel(sound, 0, title, "_M.WAV", "Saving Mono Audio To ");
        break;
    case 0:
        m_task->AppendLog(kIndent + std::string("Number Of Channels Unsupported For ") + shown + "\r\n");
        Note(EExtractEvent::Unsupported, path.m_strPath, ChannelCountReason(sound.GetChannelCount()));
        break;
    default:
        SaveNumberedChannels(sound, title);
        break;
    }
    m_task->AppendLog(kIndent + std::string("Processed ") + shown + "\r\n");
}

void CExtractionRun::SaveChannel(const CWaveSound& sound, int channel, const std::string& title,
                                 const char* suffix, const char* stepText)
{
    m_outPath.SetFileName(title + suffix);
    const std::string& output = m_outPath.m_strPath;
    m_task->SetStepName(stepText + PrintablePath(output));
    const uint32_t frames = sound.GetLongestLength(channel, 1);
    const int rate = static_cast<int>(std::lround(sound.SampleRate));   // halves away from zero
    // Writing over one of the batch's own sources would destroy it: that save fails.
    const bool ownSource = IsBatchSource(output);
    errno = 0;   // a failed save's reason is the errno its failing call leaves (0: none)
    const bool saved = !ownSource &&
                       sound.SaveToFile(output, 0, frames > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(frames),
                                        16, rate, channel, 1, std::string(), m_stamp, std::string(),
                                        kExtractCreditText, kExtractSoftwareTag);
    if (!saved) {
        const int error = errno;
        m_task->AppendLog(kIndent + std::string("Error When Trying To Save ") + PrintablePath(output) + "\r\n");
        Note(EExtractEvent::SaveFailed, output,
             ownSource ? "a source file of this run" : SaveFailureReason(error));
    }
}

// Three channels and more: title_1.WAV .. title_N.WAV, the number padded with zeros to the
// digits of N so that the files sort in channel order (_01 .. _12).
void CExtractionRun::SaveNumberedChannels(const CWaveSound& sound, const std::string& title)
{
    const int count = sound.GetChannelCount();
    const int digits = static_cast<int>(std::to_string(count).size());
    for (int channel = 0; channel < count; ++channel) {
        const std::string suffix = Format("_%0*d.WAV", digits, channel + 1);
        const std::string step = Format("Saving Channel %d Audio Part To ", channel + 1);
        SaveChannel(sound, channel, title, suffix.c_str(), step.c_str());
    }
}

bool CExtractionRun::IsBatchSource(const std::string& output) const
{
    FileId id;
    return GetFileId(output, id) && m_sources.count(id) > 0;
}

// Loading, converting and writing a big file pass the runner's pause gate between their
// blocks, so that Pause holds the worker within one block, not after the whole file.
void PassRunnerGate(void* task)
{
    static_cast<CTaskRunner*>(task)->Checkpoint();
}

struct SCheckpointScope
{
    explicit SCheckpointScope(CTaskRunner* task) { SetThreadCheckpoint(PassRunnerGate, task); }
    ~SCheckpointScope() { SetThreadCheckpoint(nullptr, nullptr); }
};

}   // namespace

void ExtractChannelsTask(CTaskRunner* task, void* user)
{
    SCheckpointScope checkpoints(task);
    CExtractionRun run(task, static_cast<CExtractSource*>(user));
    run.Run();
}

std::string NormaliseDestFolder(const std::string& destination)
{
    if (destination.empty() || destination.back() == '/')
        return destination;
    return CFilePath(destination).IsFolder(false) ? destination + '/' : destination;
}

uint64_t GetFileLength64(const std::string& path)
{
    CFile file;
    return file.OpenRead(path) ? file.GetLength() : 0;
}
