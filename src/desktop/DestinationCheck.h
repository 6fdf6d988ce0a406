#pragma once
// CDestinationCheck: what a run would do with its destination, found out before the run
// starts, so that the main window can ask first. No windows here: it only looks at the
// file system.
//
// The destination text follows the job's rules: an existing folder gets its trailing '/'
// (NormaliseDestFolder), and a text without one that names no folder keeps the classic
// rule, the outputs going into its folder part (the current folder when it has none).
// The outputs and the clashes are the run's own plan (COutputPlan): the names it gives
// each source after its header (numbered, or after its tracks), a source that cannot be
// read having none, and the sources it would refuse for giving an earlier source's
// outputs (names compared case aside, as a case-blind disk compares them).
#include "ExtractOptions.h"
#include "FilePath.h"

#include <cstdint>

#include <string>
#include <vector>

class CDestinationCheck
{
public:
    // text: the destination as the user gave it, not empty.
    explicit CDestinationCheck(const std::string& text);

    // The destination text the run is given: the text, with '/' added for an existing folder.
    const std::string& GetDestination() const { return m_destination; }
    // The folder the outputs go into, ending with '/', as an absolute path when the
    // current folder can be read.
    const std::string& GetFolder() const { return m_folder; }
    // True when the text is meant as a folder but names none (or names a file): the
    // outputs then go into GetFolder(), which it does not name.
    bool NamesNoFolder() const { return m_namesNoFolder; }
    // "no such folder" or "not a folder", for NamesNoFolder.
    std::string NoFolderWhat() const;

    // The outputs' folder exists (as a folder); it is missing (and can be made); or it
    // cannot be used, with the reason in GetFolderError ("Permission denied", "Not a
    // directory").
    enum EFolderState
    {
        FolderExists,
        FolderMissing,
        FolderUnusable
    };
    EFolderState GetFolderState() const { return m_state; }
    const std::string& GetFolderError() const { return m_folderError; }
    // Makes the missing folder and its missing parents. False with the reason in
    // GetFolderError when the system refused.
    bool CreateFolder();

    // Looks at the outputs that the sources, in run order, would write; trackNames: the
    // outputs are named after the sources' tracks.
    void CheckOutputs(const std::vector<CFilePath>& sources, bool trackNames = false);
    // The same with the run's options (the naming scheme, the channels) and each source's
    // own choice of channels (channels[i], from 1; missing or empty: the options').
    void CheckOutputs(const std::vector<CFilePath>& sources, const SExtractOptions& options,
                      const std::vector<std::vector<uint32_t>>& channels = {});
    // Existing files that outputs would replace, in run order, each once; folders, the
    // run's own sources and outputs it refuses are left out (the job never writes them).
    const std::vector<std::string>& GetExistingOutputs() const { return m_existing; }
    // A source whose outputs an earlier listed source writes too, so that the run refuses it.
    struct SClash
    {
        std::string later;
        std::string earlier;
    };
    const std::vector<SClash>& GetClashes() const { return m_clashes; }

private:
    void FindFolderState();

    std::string m_destination;
    std::string m_folder;
    bool m_namesNoFolder = false;
    bool m_isFile = false;
    EFolderState m_state = FolderExists;
    std::string m_folderError;
    std::vector<std::string> m_existing;
    std::vector<SClash> m_clashes;
};
