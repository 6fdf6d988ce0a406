#pragma once
// CSourceExtraction: the handling of one source of a run, from its opening to its report:
// the header read, the plan's entry taken, the outputs written (or, in a dry run, only
// told), the log lines and the front's calls made through a CExtractSink. One object per
// thread that splits: its reader, split and metadata buffers serve one source after
// another.
#include "ExtractSink.h"
#include "LeaveOutWatch.h"
#include "OutputPlan.h"
#include "SourceSplit.h"
#include "WavBlockReader.h"
#include "WavMetadata.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What every file of a run shares; set before the first file and unchanged after.
struct SExtractContext
{
    SExtractOptions options;
    std::string stamp;                                       // the ICRD text of every output
    size_t maxOpenOutputs = CSourceSplit::kMaxOpenOutputs;   // what the descriptors leave one split
    // Takes the plan's entry of a source: called once per source, in run order (the
    // caller serialises it).
    std::function<SPlannedSource(const SPlanInput&)> plan;
    // Tells the plan which outputs now stand complete (the caller serialises it).
    // With the identities the writer already knows ({0, 0}: ask the file system).
    std::function<void(const SPlannedSource&, const std::vector<bool>&, const std::vector<CFile::SFileId>&)>
        noteWritten;
    // The path of source index as given, for the message of a clash.
    std::function<std::string(int)> sourcePath;
    // COutputPlan::Rename (the caller serialises it).
    std::function<bool(SPlannedSource&, size_t, const std::string&)> rename;
};

// One listed source: its row and what the front chose for it.
struct SSourceItem
{
    int index = 0;
    std::string path;
    std::string subfolder;
    std::vector<uint32_t> channels;
};

class CSourceExtraction
{
public:
    explicit CSourceExtraction(const SExtractContext& context) : m_context(context) {}

    // Handles one source; returns the file's length as it was when opened (what the
    // progress counts for it).
    uint64_t Handle(const SSourceItem& item, CExtractSink& sink);

private:
    // The file could not be read (or ended early): its error line and reason.
    uint64_t Fail(const SSourceItem& item, const std::string& shown, EWavError error);
    // Reads what the outputs carry and how they are named; false when reading failed.
    bool PrepareMetadata();
    SPlannedSource TakePlan(const SSourceItem& item, bool opened);
    // Also lists them in the report.
    bool AllOutputsExist(const SPlannedSource& entry);
    // Writes the planned outputs; false when the source ended before its frames did.
    bool Split(const SSourceItem& item, SPlannedSource& entry, std::vector<SSplitOutput>& outputs);
    // Watches the channels' codes for what the options leave out by them, when they do.
    void WatchChannels(SPlannedSource& entry);
    void ReportSaveFailures(const SPlannedSource& entry, const std::vector<SSplitOutput>& outputs);
    void NoteMissingChannels(const SSourceItem& item, const SPlannedSource& entry);
    void NoteCut(const std::string& path);
    void NoteLeftOutChunks(const std::string& path);
    void FailFile(const std::string& path, EExtractEvent event, const std::string& reason);
    void FinishReport(const SPlannedSource& entry, const std::vector<SSplitOutput>& outputs);

    const SExtractContext& m_context;
    CExtractSink* m_sink = nullptr;   // the file in hand's
    SFileReport m_report;             // the file in hand's
    CWavBlockReader m_reader;
    CSourceSplit m_split;
    CWavMetadata m_metadata;
    bool m_hasMetadata = false;   // m_metadata holds the file in hand's chunks
    CLeaveOutWatch m_leaveOut;
    std::vector<SLeftOutChannel> m_leftOut;   // the file in hand's channels left out as silent or copies
};
