/*
 * Turns each source's outcome into a line of JSON and writes it straight to a descriptor, with no
 * buffer between. Write does nothing until Open has succeeded; it gets its text from Line, and
 * Close, which the destructor also calls, gives the descriptor up. The first error from writing or
 * closing stays in m_error and stops later writes.
 */
#include "ReportFile.h"

#include "JsonText.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char* StatusWord(EFileStatus status)
{
    switch (status) {
    case EFileStatus::Split: return "split";
    case EFileStatus::Skipped: return "skipped";
    case EFileStatus::Failed: return "failed";
    }
    return "failed";
}

}   // namespace

CReportFile::~CReportFile() { Close(); }

std::string CReportFile::Open(const std::string& path)
{
    m_ownsFd = path != "-";
    m_fd = m_ownsFd ? ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666) : STDOUT_FILENO;
    return m_fd < 0 ? std::strerror(errno) : "";
}

std::string CReportFile::Line(const SFileReport& report)
{
    nlohmann::ordered_json line;
    line["path"] = report.path;
    line["status"] = StatusWord(report.status);
    if (report.status == EFileStatus::Failed)
        line["reason"] = report.reason;
    nlohmann::ordered_json outputs = nlohmann::ordered_json::array();
    for (const SOutputReport& o : report.outputs) {
        nlohmann::ordered_json output;
        output["path"] = o.path;
        output["channel"] = o.channel;
        output["track_name"] = o.trackName.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(o.trackName);
        output["frames"] = o.frames;
        output["bytes"] = o.bytes;
        outputs.push_back(std::move(output));
    }
    line["outputs"] = std::move(outputs);
    line["left_out"] = report.leftOut;
    return JsonText(line) + "\n";
}

// One write per line: a run killed between two leaves only whole lines.
void CReportFile::Write(const SFileReport& report)
{
    if (m_fd < 0 || !m_error.empty())
        return;
    const std::string line = Line(report);
    // The system may take only part of a line: if 60 of 100 bytes go out, the next round sends the
    // 40 from offset 60.
    for (size_t done = 0; done < line.size();) {
        const ssize_t wrote = ::write(m_fd, line.data() + done, line.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            m_error = wrote < 0 ? std::strerror(errno) : "nothing written";
            return;
        }
        done += size_t(wrote);
    }
}

void CReportFile::Close()
{
    if (m_fd < 0)
        return;
    // Standard output is left open, as it was not opened here, and an earlier write error is kept
    // over one from closing.
    if (m_ownsFd && ::close(m_fd) != 0 && m_error.empty())
        m_error = std::strerror(errno);
    // Makes a second Close, such as the destructor's after an explicit one, do nothing.
    m_fd = -1;
}
