#include "SourceExtraction.h"

#include "AtomicFile.h"
#include "ExtractChannelsTask.h"
#include "FailureReason.h"
#include "OutputNames.h"
#include "PrintablePath.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace {

const std::string kIndent = "        ";

// The step text says which channel is saved, whatever the output's name.
std::string SavingStepText(size_t channel, size_t count)
{
    if (count == 1)
        return "Saving Mono Audio To ";
    if (count == 2)
        return channel == 0 ? "Saving Left Audio Part To " : "Saving Right Audio Part To ";
    return "Saving Channel " + std::to_string(channel + 1) + " Audio Part To ";
}

std::string ChannelList(const std::vector<uint32_t>& channels)
{
    std::string text;
    for (const uint32_t channel : channels)
        text += (text.empty() ? "" : ", ") + std::to_string(channel);
    return text;
}

std::string ChannelsOf(uint16_t count) { return std::to_string(count) + (count == 1 ? " channel" : " channels"); }

}   // namespace

// What the whole-file loader refuses, the split refuses: a file it cannot open or parse,
// and one without a whole frame (unless it has no channels, which loads as none). A file
// too large to hold in memory is still split, since only one block is held at a time.
uint64_t CSourceExtraction::Handle(const SSourceItem& item, CExtractSink& sink)
{
    m_sink = &sink;
    m_report = SFileReport();
    m_report.path = item.path;
    const std::string shown = PrintablePath(item.path);
    sink.Step("Loading " + shown);
    const SWavLayout& layout = m_reader.GetLayout();
    bool opened = m_reader.Open(item.path, m_context.options.partial);
    EWavError error = m_reader.GetError();
    if (opened && layout.channels > 0 && layout.frames == 0) {
        opened = false;
        error = EWavError::NoFrames;
    } else if (opened && layout.channels > 0 && !PrepareMetadata()) {
        opened = false;
        error = m_reader.GetError();
    }
    m_leftOut.clear();
    SPlannedSource entry = TakePlan(item, opened);
    if (!opened)
        return Fail(item, shown, error);
    if (m_context.options.skipExisting && AllOutputsExist(entry)) {
        m_reader.Close();
        // A killed run's temporary files go from a folder the rerun writes nothing into too.
        if (!m_context.options.dryRun)
            CAtomicFile::SweepFolderOnce(entry.folder);
        sink.Log(kIndent + "Skipped " + shown + ": its outputs exist\r\n");
        m_report.status = EFileStatus::Skipped;
        sink.Report(m_report);
        return m_reader.GetFileSize();
    }
    NoteMissingChannels(item, entry);
    std::vector<SSplitOutput> outputs;
    if (layout.channels > 0 && !entry.NoneChosen() && !Split(item, entry, outputs))
        return Fail(item, shown, m_reader.GetError());
    m_reader.Close();
    if (m_reader.IsCut())
        NoteCut(item.path);
    if (layout.channels == 0) {
        sink.Log(kIndent + "Number Of Channels Unsupported For " + shown + "\r\n");
        FailFile(item.path, EExtractEvent::Unsupported, ChannelCountReason(layout.channels));
    } else if (entry.NoneChosen()) {
        sink.Log(kIndent + "None Of The Chosen Channels In " + shown + "\r\n");
        FailFile(item.path, EExtractEvent::Unsupported,
                 "none of the chosen channels (" + ChannelList(entry.missing) + "): it has " +
                     ChannelsOf(layout.channels));
    }
    sink.Log(kIndent + "Processed " + shown + "\r\n");
    if (!m_leftOut.empty())
        sink.Log(kIndent + "Left Out Of " + shown + ": Channels " + DescribeLeftOut(m_leftOut) + "\r\n");
    if (layout.channels > 0)
        NoteLeftOutChunks(item.path);
    FinishReport(entry, outputs);
    return m_reader.GetFileSize();
}

uint64_t CSourceExtraction::Fail(const SSourceItem& item, const std::string& shown, EWavError error)
{
    m_sink->Log(kIndent + "Error When Trying To Load " + shown + "\r\n");
    FailFile(item.path, EExtractEvent::LoadFailed, LoadFailureReason(error, m_reader.GetErrno(), item.path));
    m_reader.Close();
    m_sink->Report(m_report);
    return m_reader.GetError() == EWavError::OpenFailed ? CFile::LengthOf(item.path) : m_reader.GetFileSize();
}

void CSourceExtraction::FailFile(const std::string& path, EExtractEvent event, const std::string& reason)
{
    m_sink->Failed(path, reason);
    m_sink->Event(event);
    if (m_report.status != EFileStatus::Failed)
        m_report.reason = reason;
    m_report.status = EFileStatus::Failed;
}

SPlannedSource CSourceExtraction::TakePlan(const SSourceItem& item, bool opened)
{
    SPlanInput input{item.index, item.path, item.subfolder, item.channels};
    if (opened) {
        input.layout = &m_reader.GetLayout();
        input.metadata = m_hasMetadata ? &m_metadata : nullptr;
    } else {
        input.loadError = m_reader.GetError();
        input.loadErrno = m_reader.GetErrno();
    }
    return m_context.plan(input);
}

// Each output carries its channel's share of the recording's metadata; a source without
// any gives outputs with the usual texts alone.
bool CSourceExtraction::PrepareMetadata()
{
    m_metadata.Clear();
    m_hasMetadata = false;
    m_split.onTexts = nullptr;
    const SExtractOptions& options = m_context.options;
    const bool tracks = options.names == EOutputNames::Tracks;
    if (!options.metadata && !tracks)
        return true;
    if (!m_reader.ReadMetadata(m_metadata))
        return false;
    m_hasMetadata = true;
    if (!options.metadata || m_metadata.IsEmpty())
        return true;
    m_split.onTexts = [this](size_t k, const SWavOutputFormat& format, SWavInfoTexts& texts) {
        texts.inam = m_metadata.GetTrackName(uint16_t(k));
        m_metadata.AppendOutputChunks(uint16_t(k), format, texts.chunks);
    };
    return true;
}

// Outputs are renamed into place only when complete, so one that stands under its name is
// whole. A source whose outputs are partly refused is split again, and fails again.
bool CSourceExtraction::AllOutputsExist(const SPlannedSource& entry)
{
    const size_t written = entry.WrittenCount();
    if (written == 0 || written != entry.ChosenCount())
        return false;
    std::vector<SOutputReport> existing;
    for (const SPlannedOutput& output : entry.outputs) {
        struct stat info;
        if (output.refusal == EPlanRefusal::NotChosen)
            continue;
        if (stat(output.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        existing.push_back({output.path, output.channel, output.trackName, entry.frames, uint64_t(info.st_size)});
    }
    m_report.outputs = std::move(existing);
    return true;
}

// Every channel goes to its own file in one pass over the source. False when the source
// ends before its frames do: nothing of it is written then. A dry run writes nothing and
// tells what the run would.
bool CSourceExtraction::Split(const SSourceItem& item, SPlannedSource& entry, std::vector<SSplitOutput>& outputs)
{
    const SExtractOptions& options = m_context.options;
    const size_t count = entry.outputs.size();
    outputs.assign(count, SSplitOutput());
    std::vector<std::string> stepTexts(count);
    for (size_t k = 0; k < count; ++k) {
        outputs[k].path = entry.outputs[k].path;
        outputs[k].wanted = entry.outputs[k].refusal == EPlanRefusal::None;
        outputs[k].leftOut = entry.outputs[k].refusal == EPlanRefusal::NotChosen;
        outputs[k].saved = options.dryRun && outputs[k].wanted;
        stepTexts[k] = SavingStepText(k, count) + PrintablePath(outputs[k].path);
    }
    if (!options.dryRun && entry.WrittenCount() > 0) {
        if (!item.subfolder.empty()) {
            std::error_code ignored;   // a folder that cannot be made fails each output's save
            std::filesystem::create_directories(entry.folder, ignored);
        }
        m_split.depth = options.depth;
        m_split.dither = options.dither;
        m_split.onOpen = [&](size_t k) {
            m_sink->Step(stepTexts[k]);
            return true;
        };
        const uint64_t length = m_reader.GetFileSize();
        m_split.onBlock = [&](uint64_t done) { m_sink->Progress(std::min(done, length)); };
        const SWavInfoTexts texts{std::string(), m_context.stamp, std::string(), kExtractCreditText,
                                  kExtractSoftwareTag};
        m_split.maxOpenOutputs = m_context.maxOpenOutputs;
        WatchChannels(entry);
        if (!m_split.Run(m_reader, outputs, texts))
            return false;
        std::vector<bool> saved(count);
        std::vector<CFile::SFileId> ids(count);
        for (size_t k = 0; k < count; ++k) {
            saved[k] = outputs[k].saved;
            ids[k] = outputs[k].id;
        }
        m_context.noteWritten(entry, saved, ids);
    }
    ReportSaveFailures(entry, outputs);
    if (entry.clashWith >= 0)
        FailFile(item.path, EExtractEvent::SaveFailed,
                 "its outputs would replace those of " + PrintablePath(m_context.sourcePath(entry.clashWith)) +
                     ", split earlier in this run");
    return true;
}

// The outputs of channels found silent or copies at the end of the reading are removed
// instead of renamed into place; a stereo file whose channels are one signal gives a mono
// file, named as one where its name was the numbered one.
void CSourceExtraction::WatchChannels(SPlannedSource& entry)
{
    if (!m_leaveOut.Start(m_context.options, m_reader.GetLayout())) {
        m_split.onFrames = nullptr;
        m_split.onRead = nullptr;
        return;
    }
    m_split.onFrames = [this](const uint8_t* frames, uint32_t count) { m_leaveOut.Feed(frames, count); };
    m_split.onRead = [this, &entry](std::vector<SSplitOutput>& outputs) {
        m_leftOut = m_leaveOut.Decide(outputs);
        const bool stereoAsMono = outputs.size() == 2 && m_leftOut.size() == 1 && m_leftOut[0].channel == 2 &&
            m_leftOut[0].sameAs == 1 && !outputs[0].leftOut;
        const std::string title = entry.outputs[0].name.substr(0, entry.outputs[0].name.size() - 6);
        if (!stereoAsMono || entry.outputs[0].name != title + NumberedOutputSuffix(0, 2))
            return;
        if (m_context.rename && m_context.rename(entry, 0, title + NumberedOutputSuffix(0, 1)))
            outputs[0].path = entry.outputs[0].path;
    };
}

// An output refused before it was opened is one of the run's own sources, or one that
// clashes (said once for its source file); one not chosen is no output at all.
void CSourceExtraction::ReportSaveFailures(const SPlannedSource& entry, const std::vector<SSplitOutput>& outputs)
{
    for (size_t k = 0; k < outputs.size(); ++k) {
        const SSplitOutput& output = outputs[k];
        const EPlanRefusal refusal = entry.outputs[k].refusal;
        if (output.saved || output.leftOut || refusal == EPlanRefusal::NotChosen)
            continue;
        m_sink->Log(kIndent + "Error When Trying To Save " + PrintablePath(output.path) + "\r\n");
        if (refusal != EPlanRefusal::Clash)
            FailFile(output.path, EExtractEvent::SaveFailed,
                     output.wanted ? SaveFailureReason(output.error) : "a source file of this run");
    }
}

void CSourceExtraction::NoteMissingChannels(const SSourceItem& item, const SPlannedSource& entry)
{
    if (entry.missing.empty() || entry.NoneChosen())
        return;
    const bool one = entry.missing.size() == 1;
    m_sink->Note(item.path,
                 std::string(one ? "channel " : "channels ") + ChannelList(entry.missing) + " left out: it has " +
                     ChannelsOf(entry.channels));
}

// A cut file split in part on request: what it held is written, and the log and the front
// say that it was less than its header promised.
void CSourceExtraction::NoteCut(const std::string& path)
{
    const std::string split = std::to_string(m_reader.GetLayout().frames);
    const std::string stated = std::to_string(m_reader.GetStatedFrames());
    m_sink->Log(kIndent + "Cut Short: " + split + " Of " + stated + " Frames Split For " + PrintablePath(path) +
                "\r\n");
    m_sink->Note(path, "cut short: " + split + " of " + stated + " frames split");
}

// The recorder's chunks that the outputs could not carry as they stood, each said once.
void CSourceExtraction::NoteLeftOutChunks(const std::string& path)
{
    if (!m_context.options.metadata || !m_hasMetadata)
        return;   // nothing is carried, so nothing is left out
    for (const std::string& note : m_metadata.GetNotes()) {
        m_sink->Log(kIndent + "Metadata Of " + PrintablePath(path) + ": " + note + "\r\n");
        m_sink->Note(path, note);
    }
}

void CSourceExtraction::FinishReport(const SPlannedSource& entry, const std::vector<SSplitOutput>& outputs)
{
    for (size_t k = 0; k < outputs.size(); ++k) {
        const SPlannedOutput& planned = entry.outputs[k];
        if (planned.refusal == EPlanRefusal::NotChosen || outputs[k].leftOut)
            m_report.leftOut.push_back(planned.channel);
        else if (outputs[k].saved)
            m_report.outputs.push_back(
                {planned.path, planned.channel, planned.trackName, entry.frames, outputs[k].bytes});
    }
    m_sink->Report(m_report);
}
