#include "CliInfo.h"

#include "PrintablePath.h"
#include "WavSummary.h"

namespace {

// GetWavSummary reports failure in its text only; these are its three error texts.
bool IsErrorText(const std::string& summary)
{
    return summary == "Can't open filename" || summary == "Not a windows .WAV file !" ||
        summary == "Sorry, can't get file infos !";
}

}   // namespace

int RunInfo(const std::vector<std::string>& files, std::FILE* out)
{
    int status = 0;
    for (const std::string& path : files) {
        const std::string summary = GetWavSummary(path);
        if (IsErrorText(summary))
            status = 1;
        // One line per file, whatever its name holds: a line end in it would print a
        // second, believable summary line.
        const std::string line = PrintablePath(path) + ": " + summary + "\n";
        std::fwrite(line.data(), 1, line.size(), out);
    }
    return status;
}
