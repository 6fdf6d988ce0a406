/*
 * Runs the command-line parser, its fixed texts and the --info summary inside the test process,
 * without starting the program. Most parser tests are tables: a loop hands one row of arguments to
 * ParseCliOptions and compares the returned SCliOptions with the row's other columns. Usage errors
 * come back as a mode plus a bare message, which CliUsageErrorText then wraps for printing. The
 * help test compares the parser's own list of names with the help text and the manual page, and
 * the last test gives RunInfo real files in a temporary folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CliInfo.h"
#include "CliOptions.h"

namespace {

using Args = std::vector<std::string>;

}   // namespace

TEST(ParseCliOptions, ModesAndSplitOptions)
{
    struct SCase
    {
        Args args;
        ECliMode mode;
        Args files;
        std::string destination, logFile;
        bool quiet;
    };
    // Help and Version rows leave the later columns empty because the loop does not compare them.
    // In the "--help" row the "-x" behind it goes unreported; UsageErrors has the opposite order,
    // where "-x" comes first and wins.
    const SCase cases[] = {
        {{"a.wav", "b.wav"}, ECliMode::Split, {"a.wav", "b.wav"}, "", "", false},
        {{"-d", "out", "--log", "x.log", "-q", "a.wav"}, ECliMode::Split, {"a.wav"}, "out", "x.log", true},
        {{"a.wav", "-dout/", "--log=x.log", "b.wav"}, ECliMode::Split, {"a.wav", "b.wav"}, "out/", "x.log", false},
        {{"--", "-q", "-"}, ECliMode::Split, {"-q", "-"}, "", "", false},   // after "--" all are files
        {{"--partial", "a.wav"}, ECliMode::Split, {"a.wav"}, "", "", false},
        {{"--info", "a.wav", "b.wav"}, ECliMode::Info, {"a.wav", "b.wav"}, "", "", false},
        {{"a.wav", "--info"}, ECliMode::Info, {"a.wav"}, "", "", false},
        {{"a.wav", "--help", "-x"}, ECliMode::Help, {}, "", "", false},   // acts as soon as met
        {{"--version"}, ECliMode::Version, {}, "", "", false},
    };
    for (const SCase& c : cases) {
        // The rows share the same source lines, so a failure could not be told apart without the
        // arguments in its message.
        SCOPED_TRACE(testing::PrintToString(c.args));
        const SCliOptions o = ParseCliOptions(c.args);
        // A wrong mode ends the test here, since the remaining fields would only add noise; the
        // parser's message says what it objected to.
        ASSERT_EQ(c.mode, o.mode) << o.error;
        if (c.mode == ECliMode::Help || c.mode == ECliMode::Version)
            continue;
        EXPECT_EQ(c.files, o.files);
        EXPECT_EQ(c.destination, o.destination);
        EXPECT_EQ(c.logFile, o.logFile);
        // The flag needs no column of its own: an empty name cannot come from a given --log, as
        // "--log=" is a usage error.
        EXPECT_EQ(!c.logFile.empty(), o.hasLogFile);
        EXPECT_EQ(c.quiet, o.quiet);
        // Derived from the first argument alone, so a row that tests --partial must put it first,
        // and no row here may have an empty argument list.
        EXPECT_EQ(c.args[0] == "--partial", o.output.partial);
    }
}

// Metadata is carried and outputs are numbered unless asked otherwise.
TEST(ParseCliOptions, OutputOptions)
{
    struct SCase
    {
        Args args;
        bool metadata, trackNames;
    };
    const SCase cases[] = {
        {{"a.wav"}, true, false},
        {{"--no-metadata", "a.wav"}, false, false},
        {{"a.wav", "--track-names"}, true, true},
        {{"--track-names", "--no-metadata", "a.wav"}, false, true},
        {{"--", "--track-names"}, true, false},   // a file
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const SCliOptions o = ParseCliOptions(c.args);
        ASSERT_EQ(ECliMode::Split, o.mode) << o.error;
        EXPECT_EQ(c.metadata, o.output.metadata);
        EXPECT_EQ(c.trackNames, o.output.trackNames);
    }
}

TEST(ParseCliOptions, UsageErrors)
{
    struct SCase
    {
        Args args;
        std::string error;
    };
    // Messages are compared whole. "--depth a.wav" shows that a value option takes the next word
    // whatever it is: the file name is refused as a depth, and no missing file is reported. The
    // --info clashes appear with --info before and after the other option, so they must not depend
    // on order.
    const SCase cases[] = {
        {{}, "no file given"},
        {{"-q", "-d", "out"}, "no file given"},
        {{"--info"}, "no file given"},
        {{"-x", "a.wav"}, "unknown option '-x'"},
        {{"a.wav", "--infos"}, "unknown option '--infos'"},
        {{"a.wav", "-x", "--help"}, "unknown option '-x'"},
        {{"a.wav", "-d"}, "option '-d' needs a folder"},
        {{"a.wav", "--log"}, "option '--log' needs a file name"},
        {{"--log=", "a.wav"}, "option '--log' needs a file name"},
        {{"--info", "-d", "out", "a.wav"}, "--info takes no -d or --log"},
        {{"--log", "x.log", "--info", "a.wav"}, "--info takes no -d or --log"},
        {{"--info", "--track-names", "a.wav"}, "--info takes no --no-metadata or --track-names"},
        {{"a.wav", "--no-metadata", "--info"}, "--info takes no --no-metadata or --track-names"},
        // --depth takes one of four words
        {{"--depth", "a.wav"}, "option '--depth' needs 16, 24, float or same"},
        {{"--depth=32", "a.wav"}, "option '--depth' needs 16, 24, float or same"},
        {{"a.wav", "--depth"}, "option '--depth' needs 16, 24, float or same"},
        {{"--info", "--dither", "a.wav"}, "--info takes no --depth or --dither"},
        {{"--info", "--partial", "a.wav"}, "--info takes no --partial"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const SCliOptions o = ParseCliOptions(c.args);
        // Checked without stopping, so one run reports all the rows that fail.
        EXPECT_EQ(ECliMode::UsageError, o.mode);
        EXPECT_EQ(c.error, o.error);
    }
    EXPECT_EQ("duosplit-cli: no file given (try 'duosplit-cli --help')\n", CliUsageErrorText("no file given"));
    // The version is written out here, so it has to change together with the program's.
    EXPECT_EQ("duosplit-cli 1.1.0.1\n", CliVersionText());
}

// The GNU forms: bundles, glued and "=" values, "--", no abbreviations.
TEST(ParseCliOptions, GnuForms)
{
    struct SCase
    {
        Args args;
        Args files;
        std::string destination;
        bool quiet;
        unsigned jobs;
    };
    // In a bundle, letters without a value are taken one by one until a letter that needs one,
    // which takes the rest of the word: "-qdout/" is -q and then -d with "out/". If nothing is
    // left, as in "-qd", the next argument is the value. Jobs is 1 when not given.
    const SCase cases[] = {
        {{"-qd", "out/", "a.wav"}, {"a.wav"}, "out/", true, 1},
        {{"-qdout/", "a.wav"}, {"a.wav"}, "out/", true, 1},
        {{"-qj4", "a.wav"}, {"a.wav"}, "", true, 4},
        {{"-j", "2", "-q", "a.wav"}, {"a.wav"}, "", true, 2},
        {{"--jobs=3", "a.wav", "--quiet"}, {"a.wav"}, "", true, 3},
        {{"a.wav", "--", "--jobs=3", "-q"}, {"a.wav", "--jobs=3", "-q"}, "", false, 1},
        {{"-d", "-q", "a.wav"}, {"a.wav"}, "-q", false, 1},                 // a value may begin with '-'
        {{"b.wav", "-", "a.wav"}, {"b.wav", "-", "a.wav"}, "", false, 1},   // files keep their order
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const SCliOptions o = ParseCliOptions(c.args);
        ASSERT_EQ(ECliMode::Split, o.mode) << o.error;
        EXPECT_EQ(c.files, o.files);
        EXPECT_EQ(c.destination, o.destination);
        EXPECT_EQ(c.quiet, o.quiet);
        EXPECT_EQ(c.jobs, o.output.jobs);
    }
}

// The options of archive runs and channel choices reach their fields.
TEST(ParseCliOptions, ArchiveAndChannelOptions)
{
    // No file is named, yet this is no usage error: --files-from stands in for the names. The
    // parser just records its "-" and leaves the files list empty.
    SCliOptions o = ParseCliOptions({"--tree", "--skip-existing", "--dry-run", "--report=r.jsonl", "--dedupe",
                                     "--files-from", "-", "--null", "--names", "protools", "--channels=3-4,1"});
    ASSERT_EQ(ECliMode::Split, o.mode) << o.error;
    EXPECT_TRUE(o.tree && o.output.skipExisting && o.output.dryRun && o.output.dedupe && o.nullSeparated);
    EXPECT_TRUE(o.hasReportFile && o.hasFilesFrom);
    EXPECT_EQ("r.jsonl", o.reportFile);
    EXPECT_EQ("-", o.filesFrom);
    EXPECT_TRUE(o.files.empty());
    EXPECT_EQ(EOutputNames::ProTools, o.output.names);
    // "3-4,1" is expanded and put in ascending order, giving 1, 3, 4. The extra parentheses keep
    // the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ((std::vector<uint32_t>{1, 3, 4}), o.output.channels);
    EXPECT_FALSE(o.output.skipSilent);

    o = ParseCliOptions({"--skip-silent", "a.wav"});
    EXPECT_TRUE(o.output.skipSilent);
    // Without a level the threshold is minus infinity, which is the level of digital zero in dBFS.
    EXPECT_EQ(-INFINITY, o.output.silentBelowDb);
    o = ParseCliOptions({"--skip-silent=-80", "a.wav"});
    EXPECT_TRUE(o.output.skipSilent);
    EXPECT_EQ(-80.0, o.output.silentBelowDb);
    o = ParseCliOptions({"--skip-silent", "-80", "a.wav"});   // the value goes with '=' only
    EXPECT_EQ(ECliMode::UsageError, o.mode);
    // The whole word is quoted because its first letter is already unknown; "-qx", with a valid
    // start, is reported as '-x'.
    EXPECT_EQ("unknown option '-80'", o.error);

    o = ParseCliOptions({"--track-names", "a.wav"});
    // The same option also sets trackNames, which OutputOptions checks, so both fields have to
    // follow it.
    EXPECT_EQ(EOutputNames::Tracks, o.output.names);
    o = ParseCliOptions({"--track-names", "--names=speakers", "a.wav"});   // the last one counts
    EXPECT_EQ(EOutputNames::Speakers, o.output.names);
    o = ParseCliOptions({"--info", "--json", "--levels", "-q", "a.wav"});
    ASSERT_EQ(ECliMode::Info, o.mode) << o.error;
    EXPECT_TRUE(o.json && o.levels && o.quiet);
}

TEST(ParseCliOptions, NewUsageErrors)
{
    struct SCase
    {
        Args args;
        std::string error;
    };
    // 0 and 257 lie just outside the accepted 1 to 256. "+2", "-80dB" and "nan" are forms that the
    // C number functions would take at least in part, so the parser must be stricter than they
    // are. A bad -j is reported under its long name, a bad -d under its short one. A second
    // --files-from is an error, whereas a second choice of names simply replaces the first.
    const SCase cases[] = {
        // whole names only: a prefix is no option, even when it stands for one alone
        {{"--inf", "a.wav"}, "unknown option '--inf'"},
        {{"--d", "a.wav"}, "unknown option '--d'"},
        {{"--dither=1", "a.wav"}, "option '--dither' takes no value"},
        {{"--quiet=yes", "a.wav"}, "option '--quiet' takes no value"},
        {{"-qx", "a.wav"}, "unknown option '-x'"},
        {{"a.wav", "-qd"}, "option '-d' needs a folder"},
        // values
        {{"-j", "0", "a.wav"}, "option '--jobs' needs a number from 1 to 256"},
        {{"-j257", "a.wav"}, "option '--jobs' needs a number from 1 to 256"},
        {{"--jobs=+2", "a.wav"}, "option '--jobs' needs a number from 1 to 256"},
        {{"a.wav", "-j"}, "option '--jobs' needs a number from 1 to 256"},
        {{"--names", "Tracks", "a.wav"}, "option '--names' needs numbers, tracks, speakers or protools"},
        {{"--skip-silent=", "a.wav"}, "option '--skip-silent' takes a level in dBFS, such as --skip-silent=-80"},
        {{"--skip-silent=-80dB", "a.wav"}, "option '--skip-silent' takes a level in dBFS, such as --skip-silent=-80"},
        {{"--skip-silent=nan", "a.wav"}, "option '--skip-silent' takes a level in dBFS, such as --skip-silent=-80"},
        {{"--channels", "1,,2", "a.wav"}, "option '--channels' needs channels counted from 1, such as 1,3-5"},
        {{"--report=", "a.wav"}, "option '--report' needs a file name"},
        {{"--files-from"}, "option '--files-from' needs a file name (- for standard input)"},
        {{"--files-from", "a", "--files-from", "b"}, "option '--files-from' is given more than once"},
        // combinations
        {{"--null", "a.wav"}, "--null goes with --files-from"},
        {{"--json", "a.wav"}, "--json and --levels go with --info"},
        {{"--info", "-j", "2", "a.wav"}, "--info takes no --jobs"},
        {{"--info", "--report", "r", "a.wav"}, "--info takes no --report"},
        {{"--info", "--channels", "1", "a.wav"}, "--info takes no --channels"},
        {{"--info", "--names", "numbers", "a.wav"}, "--info takes no --names"},
        {{"--tree"}, "no file given"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const SCliOptions o = ParseCliOptions(c.args);
        EXPECT_EQ(ECliMode::UsageError, o.mode);
        EXPECT_EQ(c.error, o.error);
    }
}

// An option added to the parser is described in --help and in a paragraph of the manual
// page (its tag, the line after a ".TP").
TEST(CliHelpText, DescribesEveryOption)
{
    std::ifstream page(DUOSPLIT_MAN_PAGE);
    std::string tags, line;
    // The flag is updated after the body, from the line just read, so the body sees whether the
    // previous line was ".TP". For ".TP" followed by a tag line, the first pass adds nothing and
    // sets the flag, and the second adds the tag and clears it.
    for (bool tag = false; std::getline(page, line); tag = line == ".TP")
        if (tag)
            tags += line + "\n";
    // A page that cannot be opened gives no lines and ends up here, rather than as one failure per
    // option.
    ASSERT_FALSE(tags.empty());
    for (const std::string& name : CliOptionNames()) {
        SCOPED_TRACE(name);
        std::string roff;   // the manual writes every '-' as "\\-"
        // "--log" becomes "\-\-log", the spelling to look for in the page.
        for (char c : name)
            roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(std::string::npos, CliHelpText().find(name));
        // Just the tag lines are searched, so an option mentioned in running text does not count
        // as described.
        EXPECT_NE(std::string::npos, tags.find(roff));
    }
}

TEST(ParseCliOptions, OutputFormatAndDither)
{
    struct SCase
    {
        Args args;
        EOutputDepth depth;
        bool dither;
    };
    // --dither is independent of --depth and may stand before it; 16 bits without dither is the
    // default.
    const SCase cases[] = {
        {{"a.wav"}, EOutputDepth::Pcm16, false},
        {{"--depth", "16", "a.wav"}, EOutputDepth::Pcm16, false},
        {{"--depth", "24", "--dither", "a.wav"}, EOutputDepth::Pcm24, true},
        {{"a.wav", "--depth=float"}, EOutputDepth::Float32, false},
        {{"--dither", "--depth", "same", "a.wav"}, EOutputDepth::Same, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const SCliOptions o = ParseCliOptions(c.args);
        ASSERT_EQ(ECliMode::Split, o.mode) << o.error;
        // Shows that the word after --depth was consumed as its value and not kept as a file.
        EXPECT_EQ(Args{"a.wav"}, o.files);
        EXPECT_EQ(c.depth, o.output.depth);
        EXPECT_EQ(c.dither, o.output.dither);
    }
}

TEST(RunInfo, OneLinePerFileAndStatusOneOnAnyErrorText)
{
    // mkdtemp replaces the six X's in place, so it needs a writable string, and the folder's path
    // can be taken from it only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "duosplit-cli-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    const std::filesystem::path folder = pattern;
    const std::string good = (folder / "good.wav").string();
    // Just a header, with no sample bytes behind it: the expected summary comes from the header's
    // numbers alone. Bytes not set below stay zero.
    std::string header(44, '\0');
    header.replace(0, 4, "RIFF");
    // Stores the low byte first: 8000 is 0x1F40 and becomes 0x40, 0x1F. The rate and the data size
    // are four bytes wide in a WAV header; their upper halves stay zero, which limits values here
    // to 16 bits.
    const auto put16 = [&header](size_t at, int v) { header[at] = char(v & 0xFF), header[at + 1] = char(v >> 8); };
    put16(22, 1);      // mono
    put16(24, 8000);   // Hz
    put16(32, 1);      // block align
    put16(34, 8);      // bits
    // 8000 bytes at 1 byte per frame are 8000 samples, and at 8000 Hz that lasts one second, hence
    // "0:01.000" below.
    put16(40, 8000);   // data bytes
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // RunInfo opens it.
    std::ofstream(good, std::ios::binary) << header;
    const std::string missing = (folder / "missing.wav").string();

    const auto run = [](const std::vector<std::string>& files, std::string& text) {
        std::FILE* out = std::tmpfile();
        const int status = RunInfo(files, out);
        // After the writing, the position equals the length of the output. The rewind that follows
        // is also what allows reading from a stream that was just written to.
        text.assign(size_t(std::ftell(out)), '\0');
        std::rewind(out);
        text.resize(std::fread(text.data(), 1, text.size(), out));
        std::fclose(out);
        return status;
    };
    std::string text;
    EXPECT_EQ(0, run({good}, text));
    EXPECT_EQ(good + ": 8 Bits, 1 Channels, 8000 Hz, 8 000 Samples, Time 0:01.000\n", text);
    // The missing file comes first to show that the run goes on to the next one, and that a later
    // success does not reset the status to 0.
    EXPECT_EQ(1, run({missing, good}, text));
    EXPECT_EQ(missing + ": Can't open filename\n" + good +
                  ": 8 Bits, 1 Channels, 8000 Hz, 8 000 Samples, Time 0:01.000\n",
              text);
    // The checks after the folder's creation do not stop the test, so this removal is reached even
    // when they fail.
    std::filesystem::remove_all(folder);
}
