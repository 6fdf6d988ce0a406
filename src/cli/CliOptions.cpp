/*
 * Turns the argument strings into one SCliOptions and builds the help, version and usage-error
 * texts that main prints. Parsing is a single pass from left to right that writes straight into
 * the result; the first bad argument, or a help or version request, ends it at once. Conflicts
 * with --info and an empty file list are judged after the pass, when everything given is known.
 * Nothing here prints or touches a file: errors travel back as a mode plus a message, and main
 * picks the stream and exit status.
 */
#include "CliOptions.h"

#include "PrintablePath.h"

#ifndef DUOSPLIT_VERSION
// Used when the build passes no version. A definition from the build must be a quoted string too,
// since CliVersionText joins it to a std::string.
#define DUOSPLIT_VERSION "1.1.0.1"
#endif

namespace {

const char* const kProgram = "duosplit-cli";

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

// The argument of an option: the rest of the argument from `from` when the option came
// glued to it ("-dDIR", "--log=FILE"), else the next argument. False when there is none or
// it is empty.
bool TakeValue(const std::vector<std::string>& args, size_t& i, bool glued, size_t from, std::string& value)
{
    // Advancing i here makes the caller's loop skip the value. The next argument is taken whatever
    // it looks like: "-d -q" names the folder "-q" and does not set quiet.
    if (glued)
        value = args[i].substr(from);
    else if (i + 1 < args.size())
        value = args[++i];
    else
        return false;
    // "--log=" and an empty next argument count as missing. The --info check relies on this: a
    // non-empty destination there means that -d was given.
    return !value.empty();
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

}   // namespace

SCliOptions ParseCliOptions(const std::vector<std::string>& args)
{
    SCliOptions options;
    bool info = false;
    bool optionsEnded = false;
    // The options' values cannot show this: "--depth 16" asks for the default, yet must still
    // conflict with --info.
    bool outputOptions = false;     // --depth or --dither given
    bool metadataOptions = false;   // --no-metadata or --track-names given
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // This test comes first so that after "--" even "-q" is a file name. An empty argument
        // also lands here, which keeps arg[0] and the prefix tests below on real text.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.files.push_back(arg);   // "-" alone is a file name too
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            // Returns before the checks after the loop, so "--info -q --help" shows the help,
            // whereas an unknown option placed before --help is reported instead.
            options.mode = ECliMode::Help;
            return options;
        } else if (arg == "--version") {
            options.mode = ECliMode::Version;
            return options;
        } else if (arg == "--info") {
            info = true;
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--no-metadata") {
            options.output.metadata = false;
            metadataOptions = true;
        } else if (arg == "--track-names") {
            options.output.trackNames = true;
            metadataOptions = true;
        } else if (arg == "--partial") {
            options.output.partial = true;
        } else if (arg.rfind("-d", 0) == 0) {
            // rfind at position 0 tests the prefix alone. "--depth" and "--dither" do not match,
            // as their second character is a dash, but "-dither" means the folder "ither".
            if (!TakeValue(args, i, arg != "-d", 2, options.destination))
                return UsageError("option '-d' needs a folder");
        } else if (arg == "--log" || arg.rfind("--log=", 0) == 0) {
            // 6 is the length of "--log=". When the option is repeated, the later file name
            // replaces the earlier one.
            if (!TakeValue(args, i, arg != "--log", 6, options.logFile))
                return UsageError("option '--log' needs a file name");
            options.hasLogFile = true;
        } else if (arg == "--depth" || arg.rfind("--depth=", 0) == 0) {
            std::string depth;
            // 8 is the length of "--depth=". The || runs ParseDepth only on a value that was
            // found, and a missing value and an unknown one share the same message.
            if (!TakeValue(args, i, arg != "--depth", 8, depth) || !ParseDepth(depth, options.output.depth))
                return UsageError("option '--depth' needs 16, 24, float or same");
            outputOptions = true;
        } else if (arg == "--dither") {
            options.output.dither = true;
            outputOptions = true;
        } else {
            // The argument is arbitrary text, so it goes through PrintablePath as file names do,
            // to keep the error to one line.
            return UsageError("unknown option '" + PrintablePath(arg) + "'");
        }
    }
    // Tested after the loop so that order does not matter: "-q --info" and "--info -q" give the
    // same error. These conflicts also come before the missing-file test, so "--info -q" without
    // files reports the conflict.
    if (info && (!options.destination.empty() || options.hasLogFile || options.quiet))
        return UsageError("--info takes no -d, --log or -q");
    if (info && outputOptions)
        return UsageError("--info takes no --depth or --dither");
    if (info && metadataOptions)
        return UsageError("--info takes no --no-metadata or --track-names");
    if (info && options.output.partial)
        return UsageError("--info takes no --partial");
    if (options.files.empty())
        return UsageError("no file given");
    options.mode = info ? ECliMode::Info : ECliMode::Split;
    return options;
}

std::string CliHelpText()
{
    // The leading std::string makes each + a string join; a literal plus kProgram would add two
    // pointers and not compile. Literals without a + between them are merged by the compiler. The
    // list is kept by hand, so a new branch in ParseCliOptions needs its line here.
    return std::string("Usage: ") + kProgram + " [-d DIR] [--log FILE] [-q] [--depth D] [--dither]\n" +
        "                    [--no-metadata] [--track-names] [--partial] FILE...\n" + "       " + kProgram +
        " --info FILE...\n"
        "Split the channels of RIFF WAVE files: each FILE gives one mono file per channel,\n"
        "TITLE_L.WAV and TITLE_R.WAV for stereo, TITLE_M.WAV for mono and\n"
        "TITLE_1.WAV .. TITLE_N.WAV for more channels.\n"
        "\n"
        "  -d DIR         write the output files into the folder DIR (default: the current one)\n"
        "  --log FILE     continue the log kept in FILE (never a WAV file or a file of the run)\n"
        "  -q             show no progress line\n"
        "  --depth D      the outputs' samples: 16 (16-bit PCM, the default), 24 (24-bit PCM),\n"
        "                 float (32-bit float, louder than full scale kept) or same (the\n"
        "                 source's own samples and encoding, unchanged: lossless)\n"
        "  --dither       add TPDF dither where the output has fewer bits than the source\n"
        "                 (24- and 32-bit or float sources to 16 or 24 bits); the same\n"
        "                 source gives the same bytes on every run\n"
        "  --no-metadata  write no recorder metadata into the outputs (see below)\n"
        "  --track-names  name each output TITLE_NAME.WAV after its iXML track name\n"
        "  --partial      split the whole frames that a file cut short still holds, where its\n"
        "                 header promises more (refused otherwise); stderr says how many\n"
        "  --info         print each FILE's format summary, one line per file, instead\n"
        "  -h, --help     print this help and exit\n"
        "  --version      print the version and exit\n"
        "\n"
        "Recorder metadata: a FILE's bext, iXML, cue and LIST/adtl chunks go into every output\n"
        "after its LIST/INFO chunk: bext as it was with one coding history line added for the\n"
        "split, iXML with its track list cut down to the output's track, cue points and their\n"
        "labels unchanged; the track's name is the output's INAM. A chunk over 1 MiB is left out.\n"
        "With --track-names an output keeps its numbered name when its track has no name, one\n"
        "that an earlier track has (case aside), one that gives another output's name, or one\n"
        "that cannot stand in a file name ('/', a control character, a leading '.').\n"
        "\n"
        "Each failed file is named on stderr with the reason, one line per failure.\n"
        "\n"
        "Exit status: 0 when every file went well, 1 when some file failed or the log could not\n"
        "be saved, 2 on a usage error; 130, 143 or 129 when SIGINT (Ctrl-C), SIGTERM or SIGHUP\n"
        "stopped the split after the current file (a second signal quits at once).\n";
}

std::string CliVersionText() { return std::string(kProgram) + " " + DUOSPLIT_VERSION + "\n"; }

std::string CliUsageErrorText(const std::string& error)
{
    // "no file given" becomes "duosplit-cli: no file given (try 'duosplit-cli --help')". Main also
    // passes RefuseLogFile's refusals through here, so they read like parsing errors.
    return std::string(kProgram) + ": " + error + " (try '" + kProgram + " --help')\n";
}
