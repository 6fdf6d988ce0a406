#include "CliInfo.h"

#include "ChannelLevels.h"
#include "CliInfoJson.h"
#include "CliInfoText.h"
#include "PrintablePath.h"
#include "WavSummary.h"

#include <unistd.h>

namespace {

// GetWavSummary reports failure in its text only; these are its three error texts.
bool IsErrorText(const std::string& summary)
{
    return summary == "Can't open filename" || summary == "Not a windows .WAV file !" ||
        summary == "Sorry, can't get file infos !";
}

// Files shorter than this are measured before a progress line would be seen.
constexpr uint64_t kProgressBytes = uint64_t(64) << 20;

// The measuring of one file, with a progress line on err for a long one.
bool MeasureLevels(const std::string& path, bool progress, std::FILE* err, std::vector<SChannelLevel>& levels,
                   std::string& reason)
{
    int shown = -1;
    const std::string name = PrintablePath(path);
    const bool measured = MeasureChannelLevels(
        path, levels,
        [&](uint64_t done, uint64_t total) {
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            if (progress && total >= kProgressBytes && percent != shown) {
                shown = percent;
                std::fprintf(err, "\rMeasuring %s: %3d%%", name.c_str(), percent);
                std::fflush(err);
            }
            return true;
        },
        reason);
    if (shown >= 0)
        std::fputs("\r\033[K", err);
    return measured;
}

void Write(const std::string& text, std::FILE* out) { std::fwrite(text.data(), 1, text.size(), out); }

}   // namespace

int RunInfo(const SInfoRequest& request, std::FILE* out, std::FILE* err)
{
    const bool progress = !request.quiet && err != nullptr && isatty(fileno(err));
    int status = 0;
    for (const std::string& path : request.files) {
        const std::string summary = GetWavSummary(path);
        if (IsErrorText(summary))
            status = 1;
        SInfoFacts facts = ReadInfoFacts(path);
        if (request.levels) {
            facts.measured = facts.readable && MeasureLevels(path, progress, err, facts.levels, facts.levelsReason);
            status = facts.measured ? status : 1;
        }
        if (request.json) {
            Write(DescribeFileJson(path, facts, request.levels) + "\n", out);
            continue;
        }
        // One line per file, whatever its name holds: a line end in it would print a
        // second, believable summary line.
        Write(PrintablePath(path) + ": " + summary + "\n", out);
        if (request.levels && !IsErrorText(summary))
            Write(FormatChannelLines(facts), out);
    }
    return status;
}
