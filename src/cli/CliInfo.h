#pragma once
// The --info mode of duosplit-cli.

#include <cstdio>
#include <string>
#include <vector>

// Writes "PATH: SUMMARY\n" for every file, in order, SUMMARY being GetWavSummary's text.
// Returns 0, or 1 when any summary is one of its error texts.
int RunInfo(const std::vector<std::string>& files, std::FILE* out);
