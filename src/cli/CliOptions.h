#pragma once
// The command line of duosplit-cli:
//   duosplit-cli [-d DIR] [--log FILE] [-q] [--depth 16|24|float|same] [--dither]
//                [--no-metadata] [--track-names] [--partial] FILE...
//                                                     split every FILE
//   duosplit-cli --info FILE...                       one summary line per FILE
//   duosplit-cli --help | --version
// Options and files may be mixed; "--" ends the options. --help and --version act as soon
// as they are met; an unknown option or a missing file is a usage error.

#include "ExtractOptions.h"

#include <string>
#include <vector>

enum class ECliMode
{
    Split,
    Info,
    Help,
    Version,
    UsageError
};

struct SCliOptions
{
    ECliMode mode = ECliMode::Split;
    std::vector<std::string> files;   // in the order given
    std::string destination;          // -d DIR; empty: the current folder
    std::string logFile;              // --log FILE; meaningful only when hasLogFile
    bool hasLogFile = false;
    bool quiet = false;       // -q
    SExtractOptions output;   // --depth, --dither, --no-metadata, --track-names, --partial
    std::string error;        // UsageError: what was wrong, one line without a newline
};

// Parses the arguments that follow the program's name.
SCliOptions ParseCliOptions(const std::vector<std::string>& args);

// The text --help prints, ending in a newline.
std::string CliHelpText();
// The line --version prints, ending in a newline.
std::string CliVersionText();
// The one-line usage error for stderr, ending in a newline.
std::string CliUsageErrorText(const std::string& error);
