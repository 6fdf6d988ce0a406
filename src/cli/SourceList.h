#pragma once
// CSourceList: the sources of a console run, gathered from its arguments and file list
// before the run starts. A folder argument stands for the WAV files inside it and its
// sub-folders, found as the desktop program finds them (FindWavFiles); any other argument,
// and every path of a list, is taken as a file, so that one that is missing fails alone
// in the run. For a tree run each source also keeps where its folder path begins.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CSourceList
{
public:
    // tree: the sources keep their folder paths (TreeSubfolder). destination: the run's
    // destination text; a folder walk leaves out the files below that folder, so that a
    // second run over an archive does not take the first one's outputs for sources.
    CSourceList(bool tree, const std::string& destination);

    // Adds a FILE or FOLDER argument. A folder without WAV files adds a note ("PATH: no
    // WAV files in this folder"); one that cannot be read adds "PATH: REASON" to the
    // failures. Returns false (adding nothing) when a tree run cannot place the path: it
    // climbs out with "..", said in Refusal().
    bool AddArgument(const std::string& argument);
    // Adds one path of a list, as a file; false as for AddArgument.
    bool AddFile(std::string&& path);

    // The lines for stderr, without the program's name or a newline: notes, and the
    // failures that make the run's status 1.
    const std::vector<std::string>& Notes() const { return m_notes; }
    const std::vector<std::string>& Failures() const { return m_failures; }
    // Why the last AddArgument or AddFile returned false, as a usage error.
    const std::string& Refusal() const { return m_refusal; }

    // The paths in order, and for a tree run the length of each one's root (the folder
    // it was found in, with its '/'; 0 for a file named on its own). The caller takes
    // them over when the list is complete.
    std::vector<std::string>& Paths() { return m_paths; }
    std::vector<uint32_t>& Roots() { return m_roots; }

private:
    struct SFolderId
    {
        uint64_t device = 0;
        uint64_t inode = 0;
        bool valid = false;
    };
    static SFolderId FolderId(const std::string& path);
    void AddFolder(const std::string& folder);
    bool IsBelowDestination(const std::string& folder, size_t rootLength);

    bool m_tree;
    SFolderId m_destId;                        // the folder the outputs go into; not valid while it does not exist
    std::map<std::string, bool> m_belowDest;   // IsBelowDestination's answers
    std::vector<std::string> m_paths;
    std::vector<uint32_t> m_roots;
    std::vector<std::string> m_notes, m_failures;
    std::string m_refusal;
};
