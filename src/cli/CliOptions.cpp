#include "CliOptions.h"

#include "ChannelList.h"
#include "PrintablePath.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <getopt.h>
#include <set>

#ifndef DUOSPLIT_VERSION
// Used when the build passes no version. A definition from the build must be a quoted string too,
// since CliVersionText joins it to a std::string.
#define DUOSPLIT_VERSION "1.1.0.1"
#endif

namespace {

const char* const kProgram = "duosplit-cli";

// Codes of the options without a short form; the short ones are their letters.
enum : int
{
    kLog = 256,
    kDepth,
    kDither,
    kNoMetadata,
    kTrackNames,
    kNames,
    kPartial,
    kInfo,
    kJson,
    kLevels,
    kVersion,
    kTree,
    kFilesFrom,
    kNull,
    kSkipExisting,
    kDryRun,
    kReport,
    kSkipSilent,
    kDedupe,
    kChannels,
};

const option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"quiet", no_argument, nullptr, 'q'},
    {"jobs", required_argument, nullptr, 'j'},
    {"log", required_argument, nullptr, kLog},
    {"depth", required_argument, nullptr, kDepth},
    {"dither", no_argument, nullptr, kDither},
    {"no-metadata", no_argument, nullptr, kNoMetadata},
    {"track-names", no_argument, nullptr, kTrackNames},
    {"names", required_argument, nullptr, kNames},
    {"partial", no_argument, nullptr, kPartial},
    {"info", no_argument, nullptr, kInfo},
    {"json", no_argument, nullptr, kJson},
    {"levels", no_argument, nullptr, kLevels},
    {"version", no_argument, nullptr, kVersion},
    {"tree", no_argument, nullptr, kTree},
    {"files-from", required_argument, nullptr, kFilesFrom},
    {"null", no_argument, nullptr, kNull},
    {"skip-existing", no_argument, nullptr, kSkipExisting},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"report", required_argument, nullptr, kReport},
    {"skip-silent", optional_argument, nullptr, kSkipSilent},
    {"dedupe", no_argument, nullptr, kDedupe},
    {"channels", required_argument, nullptr, kChannels},
    {nullptr, 0, nullptr, 0},
};
// '-': every other argument comes back in its place (code 1), so files keep their order
// whatever POSIXLY_CORRECT says; ':': a missing value is told apart from an unknown option.
const char kShortOptions[] = "-:d:qhj:";

constexpr unsigned kMaxJobs = 256;

// What the value of an option must be, said when it is missing or wrong.
std::string NeedsValueText(int code)
{
    switch (code) {
    case 'd': return "option '-d' needs a folder";
    case 'j': return "option '--jobs' needs a number from 1 to " + std::to_string(kMaxJobs);
    case kLog: return "option '--log' needs a file name";
    case kDepth: return "option '--depth' needs 16, 24, float or same";
    case kNames: return "option '--names' needs numbers, tracks, speakers or protools";
    case kFilesFrom: return "option '--files-from' needs a file name (- for standard input)";
    case kReport: return "option '--report' needs a file name";
    case kSkipSilent: return "option '--skip-silent' takes a level in dBFS, such as --skip-silent=-80";
    case kChannels: return "option '--channels' needs channels counted from 1, such as 1,3-5";
    default: return "an option needs a value";
    }
}

const option* FindLongOption(int code)
{
    for (const option* o = kLongOptions; o->name != nullptr; ++o)
        if (o->val == code)
            return o;
    return nullptr;
}

// The values of --depth, as the outputs' sample formats.
bool ParseDepth(const std::string& text, EOutputDepth& depth)
{
    struct SDepthName
    {
        const char* name;
        EOutputDepth depth;
    };
    // The match is exact and case-sensitive, so "Float" is refused; depth keeps its value when no
    // name fits.
    const SDepthName names[] = {{"16", EOutputDepth::Pcm16},
                                {"24", EOutputDepth::Pcm24},
                                {"float", EOutputDepth::Float32},
                                {"same", EOutputDepth::Same}};
    for (const SDepthName& n : names) {
        if (text == n.name) {
            depth = n.depth;
            return true;
        }
    }
    return false;
}

bool ParseNames(const std::string& text, EOutputNames& names)
{
    struct SNamesWord
    {
        const char* word;
        EOutputNames names;
    };
    const SNamesWord words[] = {{"numbers", EOutputNames::Numbers},
                                {"tracks", EOutputNames::Tracks},
                                {"speakers", EOutputNames::Speakers},
                                {"protools", EOutputNames::ProTools}};
    for (const SNamesWord& w : words) {
        if (text == w.word) {
            names = w.names;
            return true;
        }
    }
    return false;
}

// A whole decimal number from `low` to `high`, digits only (no sign, no spaces).
bool ParseCount(const std::string& text, unsigned long low, unsigned long high, unsigned long& value)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::strtoul(text.c_str(), nullptr, 10);
    return value >= low && value <= high;
}

// A level in dBFS: a finite number, or -inf (which means digital silence).
bool ParseLevel(const std::string& text, double& db)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    db = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0' && !std::isnan(db) && db != INFINITY;
}

// The state of one parse: the options so far, and what the checks at the end need.
struct SParse
{
    SCliOptions options;
    bool info = false;
    bool outputOptions = false;           // --depth or --dither given
    bool metadataOptions = false;         // --no-metadata or --track-names given
    std::vector<std::string> splitOnly;   // the other options that only a split takes
};

// The options of how the outputs are written and which. Returns the usage error, or "";
// false in handled when the code is none of them. hasValue: a value came, maybe empty.
std::string ApplyOutputOption(int code, const std::string& value, bool hasValue, SParse& p, bool& handled)
{
    SExtractOptions& out = p.options.output;
    handled = true;
    switch (code) {
    case kDepth: p.outputOptions = true; return ParseDepth(value, out.depth) ? "" : NeedsValueText(code);
    case kDither: out.dither = p.outputOptions = true; return "";
    case kNoMetadata:
        out.metadata = false;
        p.metadataOptions = true;
        return "";
    case kTrackNames:
        out.names = EOutputNames::Tracks;
        out.trackNames = p.metadataOptions = true;
        return "";
    case kNames:
        p.splitOnly.push_back("--names");
        if (!ParseNames(value, out.names))
            return NeedsValueText(code);
        out.trackNames = out.names == EOutputNames::Tracks;
        return "";
    case kPartial: out.partial = true; return "";
    case kSkipSilent:
        p.splitOnly.push_back("--skip-silent");
        out.skipSilent = true;
        out.silentBelowDb = -INFINITY;
        return !hasValue || ParseLevel(value, out.silentBelowDb) ? "" : NeedsValueText(code);
    case kDedupe:
        p.splitOnly.push_back("--dedupe");
        out.dedupe = true;
        return "";
    case kChannels: {
        p.splitOnly.push_back("--channels");
        std::string why;   // the usage line names the form instead
        return ParseChannelList(value, out.channels, why) ? "" : NeedsValueText(code);
    }
    default: handled = false; return "";
    }
}

// The options of an archive run: jobs, trees, resuming, planning, reporting.
std::string ApplyArchiveOption(int code, const std::string& value, SParse& p, bool& handled)
{
    SCliOptions& o = p.options;
    handled = true;
    if (code == 'j' || code == kTree || code == kSkipExisting || code == kDryRun || code == kReport)
        p.splitOnly.push_back(std::string("--") + FindLongOption(code)->name);
    unsigned long jobs = 0;
    switch (code) {
    case 'j':
        if (!ParseCount(value, 1, kMaxJobs, jobs))
            return NeedsValueText(code);
        o.output.jobs = static_cast<unsigned>(jobs);
        return "";
    case kTree: o.tree = true; return "";
    case kSkipExisting: o.output.skipExisting = true; return "";
    case kDryRun: o.output.dryRun = true; return "";
    case kReport:
        o.reportFile = value;
        o.hasReportFile = true;
        return value.empty() ? NeedsValueText(code) : "";
    default: handled = false; return "";
    }
}

// Everything else: the run's files, destination, log and mode.
std::string ApplyRunOption(int code, const std::string& value, SParse& p)
{
    SCliOptions& o = p.options;
    switch (code) {
    case 'd': o.destination = value; return value.empty() ? NeedsValueText(code) : "";
    case 'q': o.quiet = true; return "";
    case kLog:
        o.logFile = value;
        o.hasLogFile = true;
        return value.empty() ? NeedsValueText(code) : "";
    case kInfo: p.info = true; return "";
    case kJson: o.json = true; return "";
    case kLevels: o.levels = true; return "";
    case kNull: o.nullSeparated = true; return "";
    case kFilesFrom:
        if (o.hasFilesFrom)
            return "option '--files-from' is given more than once";
        o.filesFrom = value;
        o.hasFilesFrom = true;
        return value.empty() ? NeedsValueText(code) : "";
    default: return "unknown option";
    }
}

// What getopt_long refused, in words. An unknown letter is quoted with the whole
// argument when it opens it ("-xyz", as before bundles were read), else alone ("-qx": '-x');
// an unknown long option as it was written.
std::string RefusalText(int code, int optionCode, const std::string& element, bool opensElement,
                        const std::string& consumed)
{
    if (code == ':')
        return NeedsValueText(optionCode);
    if (optionCode != 0 && FindLongOption(optionCode) == nullptr) {
        std::string quoted = "-";
        quoted += char(optionCode);
        if (opensElement)
            quoted = element;
        return "unknown option '" + PrintablePath(quoted) + "'";
    }
    if (optionCode != 0)   // "--dither=1": a value where none goes
        return "option '--" + std::string(FindLongOption(optionCode)->name) + "' takes no value";
    return "unknown option '" + PrintablePath(consumed) + "'";
}

// getopt_long takes any unambiguous prefix of a long name; this program takes the whole
// name only, so that a new option can never change what an old command line means.
bool IsWholeName(const std::string& arg, const char* name)
{
    const std::string full = std::string("--") + name;
    return arg == full || arg.rfind(full + "=", 0) == 0;
}

// The combinations refused once every option is known, in the order they are checked.
std::string CheckCombination(const SParse& p)
{
    const SCliOptions& o = p.options;
    if (p.info && (!o.destination.empty() || o.hasLogFile))
        return "--info takes no -d or --log";
    if (p.info && p.outputOptions)
        return "--info takes no --depth or --dither";
    if (p.info && p.metadataOptions)
        return "--info takes no --no-metadata or --track-names";
    if (p.info && o.output.partial)
        return "--info takes no --partial";
    if (p.info && !p.splitOnly.empty())
        return "--info takes no " + p.splitOnly.front();
    if (!p.info && (o.json || o.levels))
        return "--json and --levels go with --info";
    if (o.nullSeparated && !o.hasFilesFrom)
        return "--null goes with --files-from";
    if (o.files.empty() && !o.hasFilesFrom)
        return "no file given";
    return "";
}

// Starts from fresh options, so files or a destination parsed before the error do not reach the
// caller. The text must carry no newline, because CliUsageErrorText adds more after it on the same
// line.
SCliOptions UsageError(const std::string& error)
{
    SCliOptions options;
    options.mode = ECliMode::UsageError;
    options.error = error;
    return options;
}

}   // namespace

SCliOptions ParseCliOptions(const std::vector<std::string>& args)
{
    std::vector<std::string> copies{kProgram};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    SParse p;
    int lastElement = -1;
    int lettersTaken = 0;   // short options read so far from the element at lastElement
    optind = 0;             // a whole new scan, also in tests that parse many command lines
    opterr = 0;             // the errors are said here, in this program's words
    for (;;) {
        const int element = optind == 0 ? 1 : optind;   // where a long option stands
        int longIndex = -1;
        const int code = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, &longIndex);
        if (code == -1)
            break;
        if (code == 1) {   // a file, "-" alone included
            p.options.files.emplace_back(optarg);
            continue;
        }
        if (element != lastElement) {
            lastElement = element;
            lettersTaken = 0;
        }
        if (code == '?' || code == ':')
            return UsageError(RefusalText(code, optopt, copies[size_t(element)], lettersTaken == 0,
                                          copies[size_t(std::min(optind, argc) - 1)]));
        if (longIndex < 0)
            ++lettersTaken;
        if (longIndex >= 0 && !IsWholeName(copies[size_t(element)], kLongOptions[longIndex].name))
            return UsageError("unknown option '" + PrintablePath(copies[size_t(element)]) + "'");
        if (code == 'h' || code == kVersion) {
            p.options.mode = code == 'h' ? ECliMode::Help : ECliMode::Version;
            return p.options;
        }
        const std::string value = optarg != nullptr ? optarg : "";
        bool handled = false;
        std::string error = ApplyOutputOption(code, value, optarg != nullptr, p, handled);
        if (!handled)
            error = ApplyArchiveOption(code, value, p, handled);
        if (!handled)
            error = ApplyRunOption(code, value, p);
        if (!error.empty())
            return UsageError(error);
    }
    for (int i = optind; i < argc; ++i)   // after "--"
        p.options.files.push_back(copies[size_t(i)]);
    const std::string error = CheckCombination(p);
    if (!error.empty())
        return UsageError(error);
    p.options.mode = p.info ? ECliMode::Info : ECliMode::Split;
    return p.options;
}

std::vector<std::string> CliOptionNames()
{
    std::vector<std::string> names;
    for (const char* letter = kShortOptions; *letter != '\0'; ++letter)
        if (*letter != '-' && *letter != ':')
            names.push_back(std::string("-") + *letter);
    for (const option* o = kLongOptions; o->name != nullptr; ++o)
        names.push_back(std::string("--") + o->name);
    return names;
}

std::string CliVersionText() { return std::string(kProgram) + " " + DUOSPLIT_VERSION + "\n"; }

std::string CliUsageErrorText(const std::string& error)
{
    // "no file given" becomes "duosplit-cli: no file given (try 'duosplit-cli --help')". Main also
    // passes RefuseLogFile's refusals through here, so they read like parsing errors.
    return std::string(kProgram) + ": " + error + " (try '" + kProgram + " --help')\n";
}
