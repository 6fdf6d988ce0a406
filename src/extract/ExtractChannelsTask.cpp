#include "ExtractChannelsTask.h"

#include "FailureReason.h"
#include "File.h"
#include "PrintablePath.h"
#include "SourceSplit.h"

#include <algorithm>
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

struct SOutputNaming
{
    std::string suffix;     // after the source's title
    std::string stepText;   // before the output's path
};

// "_M" for mono, "_L" and "_R" for stereo; from three channels on title_1.WAV ..
// title_N.WAV, the number padded with zeros to the digits of N so that the files sort in
// channel order (_01 .. _12).
SOutputNaming GetOutputNaming(int channel, int count)
{
    if (count == 1)
        return {"_M.WAV", "Saving Mono Audio To "};
    if (count == 2)
        return channel == 0 ? SOutputNaming{"_L.WAV", "Saving Left Audio Part To "}
                            : SOutputNaming{"_R.WAV", "Saving Right Audio Part To "};
    const int digits = static_cast<int>(std::to_string(count).size());
    return {Format("_%0*d.WAV", digits, channel + 1), Format("Saving Channel %d Audio Part To ", channel + 1)};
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
    // Returns the file's length, as it was when opened for the split.
    uint64_t HandleFile(const CFilePath& path);
    bool SplitFile(CWavBlockReader& source, const std::string& title);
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
    CWavBlockReader m_reader;   // its block buffer serves every file of the run,
    CSourceSplit m_split;       // and so do these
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
        m_task->SetStepName("Getting " + path + " Infos");
        // One open gives the length and the identity; a file that cannot be opened is
        // still a source, which no output may take the place of.
        CFile file;
        uint64_t size = 0;
        FileId id;
        if (file.OpenRead(path)) {
            size = file.GetOpenLength();
            m_sources.insert({dev_t(file.GetDevice()), ino_t(file.GetInode())});
        } else if (GetFileId(path, id)) {
            m_sources.insert(id);
        }
        m_total += size;
        m_task->AppendLog(Format("%s%s = %llu Bytes\r\n", kIndent, path.c_str(),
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
        m_processed += HandleFile(m_source->GetItemPath(i));
    }
    return !m_task->AbortRequested;
}

// What the whole-file loader refuses, the split refuses: a file it cannot open or parse,
// and one without a whole frame (unless it has no channels, which loads as none). A file
// too large to hold in memory is still split, since only one block is held at a time.
uint64_t CExtractionRun::HandleFile(const CFilePath& path)
{
    const std::string shown = PrintablePath(path.m_strPath);
    m_task->SetStepName("Loading " + shown);
    CWavBlockReader& source = m_reader;
    const SWavLayout& layout = source.GetLayout();
    const bool opened = source.Open(path.m_strPath) && (layout.channels == 0 || layout.frames > 0);
    if (!opened || (layout.channels > 0 && !SplitFile(source, path.GetTitle()))) {
        m_task->AppendLog(kIndent + std::string("Error When Trying To Load ") + shown + "\r\n");
        const EWavError error = opened || source.GetError() != EWavError::None ? source.GetError() : EWavError::NoFrames;
        Note(EExtractEvent::LoadFailed, path.m_strPath, LoadFailureReason(error, source.GetErrno(), path.m_strPath));
        source.Close();
        return source.GetError() == EWavError::OpenFailed ? CFile::LengthOf(path.m_strPath) : source.GetFileSize();
    }
    source.Close();
    if (layout.channels == 0) {
        m_task->AppendLog(kIndent + std::string("Number Of Channels Unsupported For ") + shown + "\r\n");
        Note(EExtractEvent::Unsupported, path.m_strPath, ChannelCountReason(layout.channels));
    }
    m_task->AppendLog(kIndent + std::string("Processed ") + shown + "\r\n");
    return source.GetFileSize();
}

// Every channel goes to its own file in one pass over the source. False when the source
// ends before its frames do: nothing of it is written then.
bool CExtractionRun::SplitFile(CWavBlockReader& source, const std::string& title)
{
    const SWavLayout& layout = source.GetLayout();
    std::vector<SSplitOutput> outputs(layout.channels);
    std::vector<std::string> stepTexts(layout.channels);
    for (size_t k = 0; k < outputs.size(); ++k) {
        const SOutputNaming naming = GetOutputNaming(int(k), layout.channels);
        m_outPath.SetFileName(title + naming.suffix);
        outputs[k].path = m_outPath.m_strPath;
        stepTexts[k] = naming.stepText + PrintablePath(outputs[k].path);
    }
    CSourceSplit& split = m_split;
    split.onOpen = [&](size_t k) {
        m_task->SetStepName(stepTexts[k]);
        // Writing over one of the batch's own sources would destroy it: that save fails.
        return !IsBatchSource(outputs[k].path);
    };
    const uint64_t length = source.GetFileSize();
    split.onBlock = [&](uint64_t done) {
        m_task->ProgressPos = static_cast<double>(m_processed + std::min(done, length));
        m_task->Checkpoint();
    };
    const SWavInfoTexts texts{std::string(), m_stamp, std::string(), kExtractCreditText, kExtractSoftwareTag};
    if (!split.Run(source, outputs, texts))
        return false;
    for (const SSplitOutput& output : outputs) {
        if (!output.saved) {
            m_task->AppendLog(kIndent + std::string("Error When Trying To Save ") + PrintablePath(output.path) +
                              "\r\n");
            // An output refused before it was opened is one of the batch's own sources.
            Note(EExtractEvent::SaveFailed, output.path,
                 output.wanted ? SaveFailureReason(output.error) : "a source file of this run");
        }
    }
    return true;
}

bool CExtractionRun::IsBatchSource(const std::string& output) const
{
    FileId id;
    return GetFileId(output, id) && m_sources.count(id) > 0;
}

}   // namespace

void ExtractChannelsTask(CTaskRunner* task, void* user)
{
    CExtractionRun run(task, static_cast<CExtractSource*>(user));
    run.Run();
}

std::string NormaliseDestFolder(const std::string& destination)
{
    if (destination.empty() || destination.back() == '/')
        return destination;
    return CFilePath(destination).IsFolder(false) ? destination + '/' : destination;
}

bool IsExtractOutputName(const std::string& title, const std::string& name)
{
    if (name.size() <= title.size() + 5 || name.compare(0, title.size(), title) != 0)
        return false;
    const std::string suffix = name.substr(title.size());
    if (suffix == "_M.WAV" || suffix == "_L.WAV" || suffix == "_R.WAV")
        return true;
    const std::string number = suffix.substr(1, suffix.size() - 5);
    return suffix[0] == '_' && suffix.compare(suffix.size() - 4, 4, ".WAV") == 0 && !number.empty() &&
           number.find_first_not_of("0123456789") == std::string::npos;
}
