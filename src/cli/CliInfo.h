#pragma once
// The --info mode of duosplit-cli.

#include <cstdio>
#include <string>
#include <vector>

struct SInfoRequest
{
    std::vector<std::string> files;
    bool json = false;     // --json: one JSON object per file and line
    bool levels = false;   // --levels: every channel's peak, RMS and marks, in one reading
    bool quiet = false;    // -q: no progress line
};

// Writes, for every file in order:
// - without json: "PATH: SUMMARY\n", SUMMARY being GetWavSummary's text; with levels,
//   one line per channel after it (FormatChannelLine);
// - with json: one object per line (DescribeFileJson).
// A progress line goes to err while a long file's levels are measured, when err is a
// terminal and not quiet. Returns 0, or 1 when any summary is one of its error texts or
// any levels could not be measured.
int RunInfo(const SInfoRequest& request, std::FILE* out, std::FILE* err);

// The summary lines alone.
inline int RunInfo(const std::vector<std::string>& files, std::FILE* out) { return RunInfo({files}, out, nullptr); }
