#pragma once
// The object --info --json prints for one file.
#include "CliInfoFacts.h"

#include <string>

// One line of JSON, without its line end:
//   {"path": P, "container": "RIFF"|"RIFX"|"RF64", "format_tag": T, "bits": B,
//    "channel_count": N, "channel_mask": M, "rate": R, "frames": F, "duration": S,
//    "chunks": [...], "channels": [{"channel": K, "speaker": S|null, "track": T|null,
//     with levels: "peak": x, "rms": x, "peak_dbfs": d|null, "rms_dbfs": d|null,
//     "silent": b, "same_as": J|null}, ...]}
// with "error" when the samples cannot be read, and "levels_error" when the levels were
// asked for but not measured; a file without a header has only "path" and "error".
std::string DescribeFileJson(const std::string& path, const SInfoFacts& facts, bool levels);
