#pragma once
// The command line of duosplit-cli, in the GNU forms (getopt_long):
//   duosplit-cli [-d DIR] [--log FILE] [-q] [--depth 16|24|float|same] [--dither]
//                [--no-metadata] [--track-names | --names SCHEME] [--partial]
//                [-j N] [--tree] [--skip-existing] [--dry-run] [--report FILE]
//                [--skip-silent[=DB]] [--dedupe] [--channels LIST]
//                [--files-from LIST [--null]] FILE|FOLDER...
//                                                     split every FILE
//   duosplit-cli --info [--json] [--levels] [-q] [--files-from LIST [--null]] FILE...
//                                                     one summary per FILE
//   duosplit-cli --help | --version
// Options and files may be mixed; "--" ends the options; short options bundle ("-qd DIR")
// and take their value glued or next ("-dDIR", "-d DIR"), long ones as "--log FILE" or
// "--log=FILE". Long options are never abbreviated: a name that could one day stand for
// two options is refused now. --help and --version act as soon as they are met; an
// unknown option, a bad value or no file at all is a usage error.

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
    std::vector<std::string> files;   // the FILE and FOLDER arguments, in the order given
    std::string filesFrom;            // --files-from LIST ("-": standard input); used when hasFilesFrom
    bool hasFilesFrom = false;
    bool nullSeparated = false;   // --null: the list's paths end in NUL bytes, not line ends
    std::string destination;      // -d DIR; empty: the current folder
    std::string logFile;          // --log FILE; meaningful only when hasLogFile
    bool hasLogFile = false;
    std::string reportFile;   // --report FILE; meaningful only when hasReportFile
    bool hasReportFile = false;
    bool quiet = false;       // -q
    bool tree = false;        // --tree: outputs below the destination in the sources' folder paths
    bool json = false;        // --info --json
    bool levels = false;      // --info --levels
    SExtractOptions output;   // the options of the job (--depth ... --channels, -j)
    std::string error;        // UsageError: what was wrong, one line without a newline
};

// Parses the arguments that follow the program's name.
SCliOptions ParseCliOptions(const std::vector<std::string>& args);

// Every option the parser knows, as written on a command line ("-d", "--tree"), short
// forms first: what --help and the manual page must each describe.
std::vector<std::string> CliOptionNames();

// The text --help prints, ending in a newline.
std::string CliHelpText();
// The line --version prints, ending in a newline.
std::string CliVersionText();
// The one-line usage error for stderr, ending in a newline.
std::string CliUsageErrorText(const std::string& error);
