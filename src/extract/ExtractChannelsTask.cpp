#include "ExtractChannelsTask.h"

#include "FailureReason.h"
#include "File.h"
#include "OutputNames.h"
#include "PrintablePath.h"
#include "SourceSplit.h"
#include "WavReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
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

// Descriptors open now: the standard streams, the source, whatever the front holds.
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

// How many outputs may be open together: what the descriptor limit leaves beside those
// open now, less a few for the log's save and the file layer's own work, so that a low
// limit (ulimit -n 64) splits in more groups instead of failing outputs.
size_t OutputsOpenTogether()
{
    constexpr size_t kSpare = 8;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return CSourceSplit::kMaxOpenOutputs;
    const size_t used = CountOpenDescriptors(limit.rlim_cur) + kSpare;
    const size_t room = limit.rlim_cur > used ? static_cast<size_t>(limit.rlim_cur - used) : 1;
    return std::clamp<size_t>(room, 1, CSourceSplit::kMaxOpenOutputs);
}

using FileId = CFile::SFileId;

bool GetFileId(const std::string& path, FileId& id) { return CFile::IdentityOf(path, id); }

// The step text says which channel is saved, whatever the output's name.
std::string SavingStepText(int channel, int count)
{
    if (count == 1)
        return "Saving Mono Audio To ";
    if (count == 2)
        return channel == 0 ? "Saving Left Audio Part To " : "Saving Right Audio Part To ";
    return Format("Saving Channel %d Audio Part To ", channel + 1);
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
    bool SplitFile(CWavBlockReader& source, const CFilePath& path);
    // Reads what the outputs carry and how they are named; false when reading failed.
    bool PrepareMetadata(CWavBlockReader& source);
    std::vector<std::string> GetOutputFileNames(const std::string& title, uint16_t channels) const;
    // Refuses every output that would replace one an earlier file of the run wrote, marking
    // it in clashed; returns that file's path (empty when nothing clashes).
    std::string RefuseClashes(std::vector<SSplitOutput>& outputs, std::vector<bool>& clashed) const;
    void NoteWritten(const std::vector<SSplitOutput>& outputs, const std::string& path);
    // The log's error line, and the reason, for every output not saved.
    void ReportSaveFailures(const std::vector<SSplitOutput>& outputs, const std::vector<bool>& clashed);
    bool IsBatchSource(const std::string& output) const;
    void NoteCut(const std::string& path, const CWavBlockReader& source);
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
    SExtractOptions m_options;
    int m_count = 0;
    uint64_t m_total = 0;
    uint64_t m_processed = 0;
    std::set<FileId> m_sources;
    std::map<FileId, std::string> m_written;   // every output written so far, to its source
    CWavBlockReader m_reader;                  // its block buffer serves every file of the run,
    CSourceSplit m_split;                      // and so do these
    CWavMetadata m_metadata;
};

void CExtractionRun::Run()
{
    const std::string destination = m_source->GetDestFolder();
    m_outPath = CFilePath(NormaliseDestFolder(destination));
    m_stamp = m_task->GetTimeStamp();
    m_options = m_source->GetExtractOptions();
    m_task->LogTimeStamped("Extraction(s) Started at %s\r\n");
    m_count = m_source->GetItemCount();
    m_task->SetTaskName("Preparing Extraction");
    m_task->ProgressPos = 0.0;
    m_task->ProgressMax = static_cast<double>(m_count) - 1.0;
    m_task->StartTiming();
    // A folder that cannot be tested (a path too long, no access) must not pass for a
    // missing one: the classic rule would then write the outputs somewhere else.
    if (const int error = TestDestFolder(destination); error != 0) {
        m_task->AppendLog(kIndent + std::string("Error When Trying To Save ") + PrintablePath(destination) + "\r\n");
        Note(EExtractEvent::SaveFailed, destination, SaveFailureReason(error));
        m_task->SetStepName("Done");
        m_task->LogTimeStamped("Extraction(s) Ended at %s\r\n\r\n");
        return;
    }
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
        const std::string shown = PrintablePath(path);
        m_task->SetStepName("Getting " + shown + " Infos");
        // One open gives the length and the identity; a file that cannot be opened is
        // still a source, which no output may take the place of.
        CFile file;
        uint64_t size = 0;
        FileId id;
        if (file.OpenRead(path)) {
            size = file.GetOpenLength();
            m_sources.insert({file.GetDevice(), file.GetInode()});
        } else if (GetFileId(path, id)) {
            m_sources.insert(id);
        }
        m_total += size;
        m_task->AppendLog(
            Format("%s%s = %llu Bytes\r\n", kIndent, shown.c_str(), static_cast<unsigned long long>(size)));
    }
    m_task->AppendLog(Format("%s-> Total = %llu Bytes\r\n", kIndent, static_cast<unsigned long long>(m_total)));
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
    const bool opened = source.Open(path.m_strPath, m_options.partial) && (layout.channels == 0 || layout.frames > 0);
    if (!opened || (layout.channels > 0 && !SplitFile(source, path))) {
        m_task->AppendLog(kIndent + std::string("Error When Trying To Load ") + shown + "\r\n");
        const EWavError error =
            opened || source.GetError() != EWavError::None ? source.GetError() : EWavError::NoFrames;
        Note(EExtractEvent::LoadFailed, path.m_strPath, LoadFailureReason(error, source.GetErrno(), path.m_strPath));
        source.Close();
        return source.GetError() == EWavError::OpenFailed ? CFile::LengthOf(path.m_strPath) : source.GetFileSize();
    }
    source.Close();
    if (source.IsCut())
        NoteCut(path.m_strPath, source);
    if (layout.channels == 0) {
        m_task->AppendLog(kIndent + std::string("Number Of Channels Unsupported For ") + shown + "\r\n");
        Note(EExtractEvent::Unsupported, path.m_strPath, ChannelCountReason(layout.channels));
    }
    m_task->AppendLog(kIndent + std::string("Processed ") + shown + "\r\n");
    return source.GetFileSize();
}

// Every channel goes to its own file in one pass over the source. False when the source
// ends before its frames do: nothing of it is written then.
bool CExtractionRun::SplitFile(CWavBlockReader& source, const CFilePath& path)
{
    const SWavLayout& layout = source.GetLayout();
    if (!PrepareMetadata(source))
        return false;
    const std::vector<std::string> names = GetOutputFileNames(path.GetTitle(), layout.channels);
    std::vector<SSplitOutput> outputs(layout.channels);
    std::vector<std::string> stepTexts(layout.channels);
    for (size_t k = 0; k < outputs.size(); ++k) {
        m_outPath.SetFileName(names[k]);
        outputs[k].path = m_outPath.m_strPath;
        stepTexts[k] = SavingStepText(int(k), layout.channels) + PrintablePath(outputs[k].path);
    }
    std::vector<bool> clashed(outputs.size());
    const std::string clash = RefuseClashes(outputs, clashed);
    CSourceSplit& split = m_split;
    split.depth = m_options.depth;
    split.dither = m_options.dither;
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
    split.maxOpenOutputs = OutputsOpenTogether();
    // A file whose every output is refused is not read at all.
    const bool anyWanted = std::any_of(outputs.begin(), outputs.end(), [](const SSplitOutput& o) { return o.wanted; });
    if (anyWanted && !split.Run(source, outputs, texts))
        return false;
    NoteWritten(outputs, path.m_strPath);
    ReportSaveFailures(outputs, clashed);
    if (!clash.empty())
        Note(EExtractEvent::SaveFailed, path.m_strPath,
             "its outputs would replace those of " + PrintablePath(clash) + ", split earlier in this run");
    return true;
}

void CExtractionRun::ReportSaveFailures(const std::vector<SSplitOutput>& outputs, const std::vector<bool>& clashed)
{
    for (size_t k = 0; k < outputs.size(); ++k) {
        const SSplitOutput& output = outputs[k];
        if (output.saved)
            continue;
        m_task->AppendLog(kIndent + std::string("Error When Trying To Save ") + PrintablePath(output.path) + "\r\n");
        // An output refused before it was opened is one of the batch's own sources, or one
        // that clashes (said once for its source file).
        if (!clashed[k])
            Note(EExtractEvent::SaveFailed, output.path,
                 output.wanted ? SaveFailureReason(output.error) : "a source file of this run");
    }
}

// The files are compared as the system sees them, so a name that differs only in case on
// a file system that ignores case, or a link to an output, clashes too.
std::string CExtractionRun::RefuseClashes(std::vector<SSplitOutput>& outputs, std::vector<bool>& clashed) const
{
    std::string clash;
    for (size_t k = 0; k < outputs.size(); ++k) {
        FileId id;
        const auto earlier = GetFileId(outputs[k].path, id) ? m_written.find(id) : m_written.end();
        if (earlier != m_written.end()) {
            outputs[k].wanted = false;
            clashed[k] = true;
            clash = clash.empty() ? earlier->second : clash;
        }
    }
    return clash;
}

void CExtractionRun::NoteWritten(const std::vector<SSplitOutput>& outputs, const std::string& path)
{
    for (const SSplitOutput& output : outputs) {
        FileId id;
        if (output.saved && GetFileId(output.path, id))
            m_written[id] = path;
    }
}

// Each output carries its channel's share of the recording's metadata; a source without
// any gives outputs with the usual texts alone.
bool CExtractionRun::PrepareMetadata(CWavBlockReader& source)
{
    m_metadata.Clear();
    m_split.onTexts = nullptr;
    if (!m_options.metadata && !m_options.trackNames)
        return true;
    if (!source.ReadMetadata(m_metadata))
        return false;
    if (!m_options.metadata || m_metadata.IsEmpty())
        return true;
    m_split.onTexts = [this](size_t k, const SWavOutputFormat& format, SWavInfoTexts& texts) {
        texts.inam = m_metadata.GetTrackName(uint16_t(k));
        m_metadata.AppendOutputChunks(uint16_t(k), format, texts.chunks);
    };
    return true;
}

std::vector<std::string> CExtractionRun::GetOutputFileNames(const std::string& title, uint16_t channels) const
{
    std::vector<std::string> tracks(channels);
    for (uint16_t k = 0; k < channels && m_options.trackNames; ++k)
        tracks[k] = m_metadata.GetTrackName(k);
    return GetOutputNames(title, tracks);
}

// A cut file split in part on request: what it held is written, and the log and the front
// say that it was less than its header promised.
void CExtractionRun::NoteCut(const std::string& path, const CWavBlockReader& source)
{
    const unsigned long long split = source.GetLayout().frames, stated = source.GetStatedFrames();
    m_task->AppendLog(Format("%sCut Short: %llu Of %llu Frames Split For %s\r\n", kIndent, split, stated,
                             PrintablePath(path).c_str()));
    m_source->OnFileNote(path, Format("cut short: %llu of %llu frames split", split, stated));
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

std::vector<std::string> GetExtractOutputNames(const std::string& title, int channels)
{
    std::vector<std::string> names;
    for (int k = 0; k < channels; ++k)
        names.push_back(title + NumberedOutputSuffix(k, channels));
    return names;
}

std::vector<int> FindOutputClashes(const std::vector<std::string>& sources, bool trackNames)
{
    std::map<std::string, int> owners;   // output name -> the first source to give it
    std::vector<int> clashes(sources.size(), -1);
    for (size_t i = 0; i < sources.size(); ++i) {
        CFile file;
        int channels = 0;
        if (!trackNames && file.OpenRead(sources[i])) {
            CWavFileSource header(file);
            const SWavLayout layout = ReadWavLayout(header);
            channels = layout.error == EWavError::None ? layout.channels : 0;
        }
        const std::vector<std::string> names = trackNames
            ? GetTrackOutputNames(sources[i])
            : GetExtractOutputNames(CFilePath(sources[i]).GetTitle(), channels);
        for (const std::string& name : names) {
            const auto owner = owners.emplace(name, int(i)).first;
            if (owner->second != int(i) && clashes[i] < 0)
                clashes[i] = owner->second;
        }
    }
    return clashes;
}

int TestDestFolder(const std::string& destination)
{
    struct stat info;
    if (destination.empty() || stat(destination.c_str(), &info) == 0 || errno == ENOENT)
        return 0;
    return errno;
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

// Only the header is read: no block buffer, no read-ahead.
std::vector<std::string> GetTrackOutputNames(const std::string& path)
{
    CFile file;
    if (!file.OpenRead(path))
        return {};
    CWavFileSource source(file);
    const SWavLayout layout = ReadWavLayout(source);
    CWavMetadata metadata;
    if (layout.error != EWavError::None || !metadata.Read(source, layout))
        return {};
    std::vector<std::string> tracks(layout.channels);
    for (size_t k = 0; k < tracks.size(); ++k)
        tracks[k] = metadata.GetTrackName(uint16_t(k));
    return GetOutputNames(CFilePath(path).GetTitle(), tracks);
}
