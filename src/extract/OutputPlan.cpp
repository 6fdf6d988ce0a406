/*
 * Decides, source by source, where each channel's output goes and whether it may be written.
 * AddSource records the run's inputs; Plan, or PlanFile which reads the header for it, names the
 * outputs, marks those not chosen, tests the rest and registers the names that stand. NoteWritten
 * then adds the identities of the files really written. This state grows over the run, so the
 * order of planning matters: the earlier source keeps a contested name and the later one is
 * refused it.
 */
#include "OutputPlan.h"

#include "CaseFold.h"
#include "FilePath.h"
#include "OutputNames.h"
#include "WavMetadata.h"
#include "WavReader.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

// Outputs refused for a clash or for being a source still count as chosen, but not as written. Of
// four channels with one not chosen and one clashing, ChosenCount is 3 and WrittenCount 2.
size_t SPlannedSource::ChosenCount() const
{
    return size_t(std::count_if(outputs.begin(), outputs.end(),
                                [](const SPlannedOutput& o) { return o.refusal != EPlanRefusal::NotChosen; }));
}

size_t SPlannedSource::WrittenCount() const
{
    return size_t(std::count_if(outputs.begin(), outputs.end(),
                                [](const SPlannedOutput& o) { return o.refusal == EPlanRefusal::None; }));
}

COutputPlan::COutputPlan(const std::string& destination, const SExtractOptions& options, bool lookAtFiles) :
    m_destination(NormaliseDestFolder(destination)), m_options(options), m_lookAtFiles(lookAtFiles)
{
    m_scheme = options.names;
}

// Two independent 64-bit mixes: a collision of both between two names of one run is not
// to be expected in any archive.
COutputPlan::SKey COutputPlan::KeyOf(const std::string& text)
{
    SKey key{0xcbf29ce484222325ull, 0x9e3779b97f4a7c15ull};
    for (const char c : text) {
        const uint64_t byte = static_cast<unsigned char>(c);
        key.a = (key.a ^ byte) * 0x100000001b3ull;
        key.b = (key.b ^ byte) * 0xff51afd7ed558ccdull;
        // A multiplication carries only upwards, so the high bits are folded down to let them
        // reach the low ones.
        key.b ^= key.b >> 29;
    }
    key.a ^= text.size();
    return key;
}

// Links resolved as far as the folder exists, so that two spellings of one folder meet.
// A run's sources and outputs lie in a few folders, so the answers are kept (a bounded few).
std::string COutputPlan::CanonicalFolder(const std::string& folder)
{
    if (const auto known = m_canonical.find(folder); known != m_canonical.end())
        return known->second;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(folder.empty() ? "." : folder, error);
    std::filesystem::path full = std::filesystem::weakly_canonical(absolute, error);
    std::string text = error ? folder : full.lexically_normal().string();
    if (text.empty() || text.back() != '/')
        text += '/';
    // Dropping all the answers costs only working them out again.
    if (m_canonical.size() >= 64)
        m_canonical.clear();
    m_canonical.emplace(folder, text);
    return text;
}

COutputPlan::SKey COutputPlan::PlaceKey(const std::string& path)
{
    const CFilePath file(path);
    // Only the folder has its links resolved; the file name is taken as spelled. Folding makes
    // "Take.wav" and "take.WAV" in one folder the same place, even on a disk that tells them
    // apart.
    return KeyOf(FoldCase(CanonicalFolder(file.GetDirectory()) + file.GetFileName()));
}

std::string COutputPlan::SubfolderOf(const std::string& subfolder) const
{
    if (subfolder.empty())
        return subfolder;
    // Names relative to the destination are compared as text, so a folder needs one spelling:
    // "day1/../day2" becomes "day2/", and "day1/.." becomes empty, the destination itself.
    std::string normal = std::filesystem::path(subfolder).lexically_normal().string();
    if (normal == "." || normal == "./")
        return std::string();
    return normal.back() == '/' ? normal : normal + '/';
}

// Add the run's sources before planning, since Refuse knows only those added so far. Each is kept
// twice: its identity finds it under another name or through a link, and its place can be compared
// even when nothing exists at an output's path.
void COutputPlan::AddSource(const std::string& path, const CFile::SFileId* id)
{
    if (!m_lookAtFiles)
        return;
    CFile::SFileId found;
    if (id != nullptr)
        found = *id;
    else if (!CFile::IdentityOf(path, found))
        return;   // a source that is not there takes no place
    m_sourceIds.insert(found);
    m_sourcePlaces.insert(PlaceKey(path));
}

void COutputPlan::ChooseChannels(const std::vector<uint32_t>& chosen, SPlannedSource& entry) const
{
    if (chosen.empty())
        return;
    // Choosing 1 and 5 of a three-channel source marks channels 2 and 3 NotChosen and puts 5 in
    // missing. A channel asked for twice is listed there once.
    for (SPlannedOutput& output : entry.outputs) {
        if (std::find(chosen.begin(), chosen.end(), output.channel) == chosen.end())
            output.refusal = EPlanRefusal::NotChosen;
    }
    for (const uint32_t channel : chosen) {
        const bool lacking = channel == 0 || channel > entry.channels;
        if (lacking && std::find(entry.missing.begin(), entry.missing.end(), channel) == entry.missing.end())
            entry.missing.push_back(channel);
    }
}

// A clash with an earlier source comes first: that output is refused for it alone. Then
// the run's own sources, by place and by identity, which also catches a link to one.
void COutputPlan::Refuse(SPlannedOutput& output, const std::string& relative, int index, int& clashWith)
{
    // An index never clashes with itself, so the same source can be planned again, as MayWrite
    // does.
    const auto owner = m_outputOwners.find(KeyOf(FoldCase(relative)));
    if (owner != m_outputOwners.end() && owner->second != index) {
        output.refusal = EPlanRefusal::Clash;
        // Keeps the first source clashed with when several outputs clash; a negative value means
        // none yet.
        clashWith = clashWith < 0 ? owner->second : clashWith;
        return;
    }
    if (!m_lookAtFiles)
        return;
    CFile::SFileId id;
    const bool exists = CFile::IdentityOf(output.path, id);
    if ((exists && m_sourceIds.count(id) > 0) ||
        (!m_sourcePlaces.empty() && m_sourcePlaces.count(PlaceKey(output.path)) > 0)) {
        output.refusal = EPlanRefusal::IsSource;
        return;
    }
    // Names can differ and still lead to one file, through a link for instance. An output that
    // exists is therefore also compared with the files NoteWritten recorded for other sources.
    const auto written = exists ? m_outputIds.find(id) : m_outputIds.end();
    if (written != m_outputIds.end() && written->second != index) {
        output.refusal = EPlanRefusal::Clash;
        clashWith = clashWith < 0 ? written->second : clashWith;
    }
}

void COutputPlan::Register(const SPlannedSource& entry, const std::vector<std::string>& relative)
{
    // A refused or unchosen output claims no name: if source 0 leaves out its right channel, a
    // later source may still take "take_R.WAV".
    for (size_t k = 0; k < entry.outputs.size(); ++k) {
        if (entry.outputs[k].refusal == EPlanRefusal::None)
            m_outputOwners.emplace(KeyOf(FoldCase(relative[k])), entry.index);
    }
}

SPlannedSource COutputPlan::Plan(const SPlanInput& input)
{
    SPlannedSource entry;
    entry.index = input.index;
    const std::string subfolder = SubfolderOf(input.subfolder);
    entry.folder = CFilePath(m_destination).GetDirectory() + subfolder;
    // Without a layout the entry carries the folder and the error, but no outputs.
    if (input.layout == nullptr) {
        entry.loadError = input.loadError;
        entry.loadErrno = input.loadErrno;
        return entry;
    }
    entry.loaded = true;
    entry.channels = input.layout->channels;
    entry.frames = input.layout->frames;
    SOutputNaming naming{CFilePath(input.path).GetTitle(), std::vector<std::string>(entry.channels),
                         input.layout->channelMask};
    for (uint16_t k = 0; k < entry.channels && input.metadata != nullptr; ++k)
        naming.trackNames[k] = input.metadata->GetTrackName(k);
    // Named before the choice of channels is applied, so a name does not depend on it: channel 2
    // of a stereo source is "_R.WAV" even when chosen alone.
    const std::vector<std::string> names = NameOutputs(m_scheme, naming);
    entry.outputs.resize(entry.channels);
    std::vector<std::string> relative(entry.channels);
    for (uint16_t k = 0; k < entry.channels; ++k) {
        SPlannedOutput& output = entry.outputs[k];
        output.channel = uint32_t(k) + 1;
        output.name = names[k];
        output.path = entry.folder + names[k];
        output.trackName = naming.trackNames[k];
        relative[k] = subfolder + names[k];
    }
    // A source's own choice replaces the options' channels; the two are not merged.
    ChooseChannels(input.channels.empty() ? m_options.channels : input.channels, entry);
    for (uint16_t k = 0; k < entry.channels; ++k) {
        if (entry.outputs[k].refusal == EPlanRefusal::None)
            Refuse(entry.outputs[k], relative[k], entry.index, entry.clashWith);
    }
    Register(entry, relative);
    return entry;
}

// The header alone, as the job reads it: a cut file counts when the run splits cut files.
SPlannedSource COutputPlan::PlanFile(int index, const std::string& path, const std::string& subfolder,
                                     const std::vector<uint32_t>& channels)
{
    SPlanInput input{index, path, subfolder, channels};
    CFile file;
    if (!file.OpenRead(path)) {
        input.loadError = EWavError::OpenFailed;
        // Taken at once, before another call can change errno.
        input.loadErrno = errno;
        return Plan(input);
    }
    CWavFileSource source(file);
    SWavLayout layout = ReadWavLayout(source);
    // A header that promises 1000 frames over data for 900 is planned as a 900-frame source.
    if (layout.error == EWavError::Truncated && m_options.partial && layout.framesHeld > 0) {
        layout.error = EWavError::None;
        layout.frames = layout.framesHeld;
    }
    CWavMetadata metadata;
    // Only the Tracks scheme names files after the metadata, so the other schemes skip reading it,
    // and their planned outputs carry no track name.
    const bool tracks = m_scheme == EOutputNames::Tracks;
    if (layout.error == EWavError::None && layout.channels > 0 && layout.frames == 0)
        input.loadError = EWavError::NoFrames;
    else if (layout.error != EWavError::None)
        input.loadError = layout.error;
    else if (tracks && !metadata.Read(source, layout))
        input.loadError = EWavError::ReadFailed;
    input.layout = input.loadError == EWavError::None ? &layout : nullptr;
    input.metadata = tracks ? &metadata : nullptr;
    return Plan(input);
}

// Call this once the files bear their final names: where ids is too short or holds {0, 0}, the
// identity is asked of the output's path.
void COutputPlan::NoteWritten(const SPlannedSource& entry, const std::vector<bool>& saved,
                              const std::vector<CFile::SFileId>& ids)
{
    if (!m_lookAtFiles)
        return;
    for (size_t k = 0; k < entry.outputs.size() && k < saved.size(); ++k) {
        if (!saved[k])
            continue;
        // The renamed file keeps the identity it had under its temporary name.
        CFile::SFileId id = k < ids.size() ? ids[k] : CFile::SFileId{0, 0};
        if (id != CFile::SFileId{0, 0} || CFile::IdentityOf(entry.outputs[k].path, id))
            m_outputIds[id] = entry.index;
    }
}

bool COutputPlan::Rename(SPlannedSource& entry, size_t k, const std::string& name)
{
    if (k >= entry.outputs.size())
        return false;
    const std::string destination = CFilePath(m_destination).GetDirectory();
    // Rebuilds the relative form that Plan registers: destination "out/" and folder "out/day1/"
    // leave "day1/" before the name. The min keeps substr within the string.
    const std::string relative = entry.folder.substr(std::min(destination.size(), entry.folder.size())) + name;
    // The tests run on a copy, so a refused name leaves the entry as it was. Refuse never clears a
    // refusal, so an output that was already refused is not renamed either.
    SPlannedOutput renamed = entry.outputs[k];
    renamed.name = name;
    renamed.path = entry.folder + name;
    int clashWith = -1;
    Refuse(renamed, relative, entry.index, clashWith);
    if (renamed.refusal != EPlanRefusal::None)
        return false;
    // The old name stays registered as well, so later sources still clash with it.
    m_outputOwners.emplace(KeyOf(FoldCase(relative)), entry.index);
    entry.outputs[k] = renamed;
    return true;
}

bool COutputPlan::IsSameFile(const std::string& path, const std::string& source)
{
    CFile::SFileId a, b;
    if (CFile::IdentityOf(path, a) && CFile::IdentityOf(source, b) && a == b)
        return true;
    // Also answers when one of the files does not exist, or when two spellings differ only in
    // case.
    return PlaceKey(path) == PlaceKey(source);
}

bool COutputPlan::MayWrite(int index, const std::string& source, const std::string& target,
                           const std::string& subfolder, const std::vector<uint32_t>& channels)
{
    const CFilePath file(target);
    const std::string folder = CFilePath(m_destination).GetDirectory() + SubfolderOf(subfolder);
    if (FoldCase(CanonicalFolder(file.GetDirectory())) != FoldCase(CanonicalFolder(folder)))
        return false;
    const std::string name = file.GetFileName();
    // Accepted under every scheme, since a channel without a usable label falls back to its
    // numbered name. It also spares reading the file.
    if (IsNumberedOutputName(CFilePath(source).GetTitle(), name))
        return true;
    if (m_scheme == EOutputNames::Numbers)
        return false;
    // Planning registers the names under index, so index must be the source's own in this run;
    // with another, a later plan of the source would clash with itself.
    const SPlannedSource entry = PlanFile(index, source, subfolder, channels);
    return std::any_of(entry.outputs.begin(), entry.outputs.end(),
                       [&](const SPlannedOutput& o) { return SameNameFolded(o.name, name); });
}

std::string NormaliseDestFolder(const std::string& destination)
{
    if (destination.empty() || destination.back() == '/')
        return destination;
    // The slash is added only to what is a folder now: an existing "out" becomes "out/", and any
    // other text is returned as given.
    return CFilePath(destination).IsFolder(false) ? destination + '/' : destination;
}

int TestDestFolder(const std::string& destination)
{
    struct stat info;
    // A path that does not exist yet is no error, and neither is an empty one. Other failures come
    // back as their errno, such as EACCES when a parent folder may not be searched.
    if (destination.empty() || stat(destination.c_str(), &info) == 0 || errno == ENOENT)
        return 0;
    return errno;
}

std::vector<std::string> GetExtractOutputNames(const std::string& title, int channels)
{
    return NumberedOutputNames(title, channels);
}

std::vector<int> FindOutputClashes(const std::vector<std::string>& sources, bool trackNames)
{
    SExtractOptions options;
    options.names = trackNames ? EOutputNames::Tracks : EOutputNames::Numbers;
    // With no destination and no look at the files on disk, clashes rest on names alone, though
    // PlanFile still reads each header for the channel count. Stereo "a/take.wav" and "b/take.wav"
    // both give "take_L.WAV", so the second gets 0, the first one's index. Were one of them mono,
    // its "take_M.WAV" would clash with nothing.
    COutputPlan plan(std::string(), options, false);
    std::vector<int> clashes;
    for (size_t i = 0; i < sources.size(); ++i)
        clashes.push_back(plan.PlanFile(int(i), sources[i]).clashWith);
    return clashes;
}

bool IsExtractOutputName(const std::string& title, const std::string& name)
{
    return IsNumberedOutputName(title, name);
}

std::vector<std::string> GetTrackOutputNames(const std::string& path)
{
    SExtractOptions options;
    options.names = EOutputNames::Tracks;
    COutputPlan plan(std::string(), options, false);
    std::vector<std::string> names;
    // Binding the loop to the data member keeps the temporary entry alive; an accessor returning a
    // reference would not do so before C++23. A file that cannot be read has no outputs, so the
    // result is empty.
    for (const SPlannedOutput& output : plan.PlanFile(0, path).outputs)
        names.push_back(output.name);
    return names;
}
