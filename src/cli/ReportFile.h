#pragma once
// CReportFile: the machine-readable account of a console run (--report FILE), in JSON
// Lines: one object per source, in source order, written as soon as the job has told what
// became of it, so that a run killed half-way leaves a report of the files it finished:
//   {"path":"take.wav","status":"split","outputs":[{"path":"out/take_L.WAV","channel":1,
//    "track_name":null,"frames":48000,"bytes":96080}, ...],"left_out":[]}
// status is "split", "skipped" (--skip-existing: its outputs were there) or "failed", with
// "reason" after it; track_name is null when the channel's track has no name; left_out
// lists the channels (from 1) that got no output. Paths keep every byte (JsonText.h).
#include "ExtractSource.h"

#include <string>

class CReportFile
{
public:
    CReportFile() = default;
    CReportFile(const CReportFile&) = delete;
    CReportFile& operator=(const CReportFile&) = delete;
    ~CReportFile();

    // Creates the file, or empties the one there; "-" is standard output. Returns "" or
    // the system's reason.
    std::string Open(const std::string& path);
    // Writes the source's line. Once a write has failed nothing more is written, and
    // Error() says why.
    void Write(const SFileReport& report);
    // Closes the file; Error() then says also what closing found.
    void Close();
    const std::string& Error() const { return m_error; }

    // The line of one source, newline included.
    static std::string Line(const SFileReport& report);

private:
    int m_fd = -1;
    bool m_ownsFd = false;   // not for standard output
    std::string m_error;
};
