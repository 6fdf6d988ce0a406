#pragma once
// COutputPlan: what a run writes, decided before anything is written. For each source, in
// run order: its outputs' names and paths (destination text + the source's subfolder +
// name), the channel each holds (from 1), its track name, whether it was chosen, and
// which outputs the run refuses and why. The job, the console's --log refusal, the
// desktop program's destination check and the dry run all ask it, so they agree.
//
// Names are compared as a case-blind disk compares them (FoldCase), everywhere: outputs
// against each other, against the run's sources and against the log; where files exist,
// their identity (device and inode, through links) is compared too, which catches links
// and other spellings of one file. Not thread-safe: one caller at a time.
#include "ExtractOptions.h"
#include "File.h"
#include "WavError.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CWavMetadata;
struct SWavLayout;

// Why an output of the plan is not written.
enum class EPlanRefusal
{
    None,        // written
    NotChosen,   // its channel was not chosen: no output, though it keeps its name
    Clash,       // an earlier source of the run writes the same file
    IsSource,    // the file is one of the run's sources
};

struct SPlannedOutput
{
    uint32_t channel = 0;    // the source channel it holds, from 1
    std::string name;        // the file name
    std::string path;        // where it goes: the folder + name
    std::string trackName;   // the channel's iXML track name; empty when none
    EPlanRefusal refusal = EPlanRefusal::None;
};

// One source's entry of the plan.
struct SPlannedSource
{
    int index = -1;
    std::string folder;    // where its outputs go: the destination text + subfolder
    bool loaded = false;   // its header was read; otherwise loadError says why
    EWavError loadError = EWavError::None;
    int loadErrno = 0;   // with OpenFailed and ReadFailed: the system's errno
    uint16_t channels = 0;
    uint64_t frames = 0;
    std::vector<SPlannedOutput> outputs;   // one per channel, in channel order
    std::vector<uint32_t> missing;         // chosen channels (from 1) the file lacks
    int clashWith = -1;                    // the first earlier source whose outputs some of these would replace

    // Chosen channels were asked for and the file has none of them.
    bool NoneChosen() const { return !missing.empty() && ChosenCount() == 0; }
    size_t ChosenCount() const;
    // The outputs to be written: chosen and not refused.
    size_t WrittenCount() const;
};

// What the plan is made from for one source: its header as the job read it.
struct SPlanInput
{
    int index = -1;
    std::string path;                         // the source as given
    std::string subfolder;                    // relative to the destination, ending in '/'; empty: none
    std::vector<uint32_t> channels;           // chosen channels from 1; empty: the options' (or all)
    const SWavLayout* layout = nullptr;       // null: the header could not be read
    const CWavMetadata* metadata = nullptr;   // null: no track names
    EWavError loadError = EWavError::None;
    int loadErrno = 0;
};

class COutputPlan
{
public:
    // destination: the destination text as the user gave it; a text naming an existing
    // folder gets its '/' (NormaliseDestFolder). lookAtFiles false: names alone decide
    // (no source is registered, nothing on disk is looked at).
    COutputPlan(const std::string& destination, const SExtractOptions& options, bool lookAtFiles = true);

    const std::string& GetDestination() const { return m_destination; }
    // The scheme the options ask for (the older track-names flag included).
    EOutputNames GetScheme() const { return m_scheme; }

    // Registers a source of the run, before any source is planned, so that no output takes
    // its place; id: its identity when the caller has it open (null: looked up; a source
    // that does not exist is not registered).
    void AddSource(const std::string& path, const CFile::SFileId* id = nullptr);
    // Plans the next source in run order from its header.
    SPlannedSource Plan(const SPlanInput& input);
    // Plans source index by reading its header (and its track names when the scheme needs
    // them) itself, without the block reader.
    SPlannedSource PlanFile(int index, const std::string& path, const std::string& subfolder = {},
                            const std::vector<uint32_t>& channels = {});
    // Records the outputs of entry that now stand complete under their names, so that a
    // later output that reaches one through a link is refused as a clash.
    // ids gives what the writer knows of each file's identity ({0, 0} or missing: the file
    // is looked up by its name).
    void NoteWritten(const SPlannedSource& entry, const std::vector<bool>& saved,
                     const std::vector<CFile::SFileId>& ids = {});
    // Gives output k of entry (its source planned, not yet written) the name `name` in the
    // same folder, when the run may write that: no other source of the run gives or wrote
    // it and it is none of the sources. For a name its contents decide (an equal stereo
    // pair written as one mono file). Returns whether it was renamed.
    bool Rename(SPlannedSource& entry, size_t k, const std::string& name);

    // Whether path is source `source` (given as the run was given it): the same file, or
    // the same name in the same folder compared as a case-blind disk compares them.
    bool IsSameFile(const std::string& path, const std::string& source);
    // Whether the run may write an output of the source at path (its subfolder and chosen
    // channels as the run has them) under target's name and folder: for numbered names
    // whatever the source holds; for the other schemes the names its header gives.
    bool MayWrite(int index, const std::string& source, const std::string& target, const std::string& subfolder = {},
                  const std::vector<uint32_t>& channels = {});

private:
    // A 128-bit digest of a folded name: the plan keeps digests, not texts, so that a
    // list of a million sources costs little memory beyond the list itself.
    struct SKey
    {
        uint64_t a = 0, b = 0;
        bool operator==(const SKey& other) const { return a == other.a && b == other.b; }
    };
    struct SKeyHash
    {
        size_t operator()(const SKey& key) const { return size_t(key.a ^ (key.b >> 7)); }
    };
    static SKey KeyOf(const std::string& text);
    // The key of a file's place: its folder, links resolved, and its name, folded.
    SKey PlaceKey(const std::string& path);
    std::string CanonicalFolder(const std::string& folder);
    std::string SubfolderOf(const std::string& subfolder) const;
    void ChooseChannels(const std::vector<uint32_t>& chosen, SPlannedSource& entry) const;
    void Refuse(SPlannedOutput& output, const std::string& relative, int index, int& clashWith);
    void Register(const SPlannedSource& entry, const std::vector<std::string>& relative);

    std::string m_destination;
    SExtractOptions m_options;
    EOutputNames m_scheme = EOutputNames::Numbers;
    bool m_lookAtFiles = true;
    std::set<CFile::SFileId> m_sourceIds;
    std::unordered_set<SKey, SKeyHash> m_sourcePlaces;
    std::unordered_map<SKey, int, SKeyHash> m_outputOwners;     // folded relative path -> first source
    std::map<CFile::SFileId, int> m_outputIds;                  // existing output files -> their source
    std::unordered_map<std::string, std::string> m_canonical;   // folders resolved so far (a few)
};

// The destination text with a trailing '/' added when it names an existing folder
// without one; any other text as it is.
std::string NormaliseDestFolder(const std::string& destination);

// The destination test: 0 when the text can be used (empty, an existing entry, or one that
// does not exist, which the classic rule places in its folder part); otherwise the errno of
// the test (ENAMETOOLONG, EACCES, ELOOP, ENOTDIR ...), which the job reports as a failure of
// the whole run, with nothing split.
int TestDestFolder(const std::string& destination);

// The names of the outputs the job gives a source titled title with that many channels,
// in channel order (none for 0 channels).
std::vector<std::string> GetExtractOutputNames(const std::string& title, int channels);

// The outputs of a run never replace those of an earlier file of the same run (a/x.wav and
// b/x.wav, or x.wav and X.wav): the later file fails. This tells a front before the run
// which files would: for each of sources, in run order, the index of the first earlier
// source that has an output of the same name (case aside), or -1. Each file's header gives
// its channel count; a file that cannot be read has no outputs. The names alone decide.
// With trackNames the names are those after the files' iXML tracks (GetTrackOutputNames).
std::vector<int> FindOutputClashes(const std::vector<std::string>& sources, bool trackNames = false);

// True when name is one the job may give an output of a source titled title (the numbered
// names, case aside: IsNumberedOutputName).
bool IsExtractOutputName(const std::string& title, const std::string& name);

// The names (without folder) that --track-names gives the outputs of the source at path,
// read from its iXML track list as the job reads it; empty when it cannot be read as a WAV
// file.
std::vector<std::string> GetTrackOutputNames(const std::string& path);
