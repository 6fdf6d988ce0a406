#pragma once
// CDestinationCheck: what a run would do with its destination, found out before the run
// starts, so that the main window can ask first. No windows here: it only looks at the
// file system.
//
// The destination text follows the job's rules: an existing folder gets its trailing '/'
// (NormaliseDestFolder), and a text without one that names no folder keeps the classic
// rule, the outputs going into its folder part (the current folder when it has none).
// The outputs' names are the job's own (GetExtractOutputNames), numbered for the channel
// count that each source's header gives, or named after its tracks (GetTrackOutputNames);
// a source that cannot be read has none. Which sources the run would refuse for giving
// an earlier source's outputs is the job's own finding too (FindOutputClashes).
#include "FilePath.h"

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
    // Existing files that outputs would replace, in run order, each once; folders and the
    // run's own sources are left out (the job never writes over them).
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
