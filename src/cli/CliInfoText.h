#pragma once
// The lines --info --levels prints under a file's summary line.
#include "CliInfoFacts.h"

#include <string>

// One line per channel, each ending in "\n":
//   "  K: peak P dBFS, RMS R dBFS[, speaker S][, track "NAME"][, silent][, same as J]"
// K and J counted from 1, P and R with one decimal or "-inf"; the track name's control
// characters shown as '?'. A file whose levels could not be measured gives the one line
// "  no levels: REASON".
std::string FormatChannelLines(const SInfoFacts& facts);
