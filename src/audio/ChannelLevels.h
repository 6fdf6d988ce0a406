#pragma once
// How loud each channel of a WAV file is, and which channels are silent or copies of a
// lower one, measured in one streaming pass in bounded memory.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SChannelLevel
{
    double peak = 0.0;    // the largest |x|, x the sample as the reader scales it to +-1
    double rms = 0.0;     // the root mean square of x
    bool silent = true;   // every sample's code is zero
    int sameAs = -1;      // the lowest lower channel (from 0) whose every code equals this one's; -1: none
};

// 20 log10(level): -infinity for 0.
double LevelToDb(double level);

// Measures every channel of the WAV file at path. progress(bytesDone, bytesTotal) is told
// after every block; when it returns false the measuring stops and the call fails. Returns
// false with reason (in words, as the job says it) when the file cannot be read.
bool MeasureChannelLevels(const std::string& path, std::vector<SChannelLevel>& levels,
                          const std::function<bool(uint64_t done, uint64_t total)>& progress, std::string& reason);
