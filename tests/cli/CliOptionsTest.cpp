/*
 * Checks the command-line parser and the --info summaries by calling them inside the test process.
 * The parser tests are tables: a row holds an argument list and the options it must give, and a
 * loop parses the row with ParseCliOptions and compares the fields. Failures come back in the same
 * struct as a UsageError mode with its text, so a failed mode check prints that text. The last
 * test writes a small WAV header to a temporary folder and reads back what RunInfo prints.
 */
#include <gtest/gtest.h>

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
    // Options and files may come in any order, and a value may be the next argument, attached as
    // in -dout/, or follow an equals sign as in --log=x.log.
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
        SCOPED_TRACE(testing::PrintToString(c.args));
        const SCliOptions o = ParseCliOptions(c.args);
        ASSERT_EQ(c.mode, o.mode) << o.error;
        // The other fields are not compared for these two modes: the --help row has already met
        // a.wav, yet lists no files.
        if (c.mode == ECliMode::Help || c.mode == ECliMode::Version)
            continue;
        EXPECT_EQ(c.files, o.files);
        EXPECT_EQ(c.destination, o.destination);
        EXPECT_EQ(c.logFile, o.logFile);
        // The flag is separate from the name, so both must agree: set with x.log, clear when no
        // --log was given.
        EXPECT_EQ(!c.logFile.empty(), o.hasLogFile);
        EXPECT_EQ(c.quiet, o.quiet);
        // Reads the first argument, so a row must not be empty and a --partial row must put that
        // option first.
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
    // The first bad argument wins, so -x before --help is an error, though --help before -x gives
    // the help. An option takes the next argument as its value whatever it looks like: in "--depth
    // a.wav" the file name is the rejected depth. The --info conflicts hold on either side of the
    // option.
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
        {{"--info", "-q", "a.wav"}, "--info takes no -d, --log or -q"},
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
        EXPECT_EQ(ECliMode::UsageError, o.mode);
        EXPECT_EQ(c.error, o.error);
    }
    EXPECT_EQ("duosplit-cli: no file given (try 'duosplit-cli --help')\n", CliUsageErrorText("no file given"));
    EXPECT_EQ("duosplit-cli 1.1.0.1\n", CliVersionText());
}

TEST(ParseCliOptions, OutputFormatAndDither)
{
    struct SCase
    {
        Args args;
        EOutputDepth depth;
        bool dither;
    };
    // Without --depth the outputs are 16-bit, and --dither is recorded by itself, whatever the
    // depth and whichever comes first.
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
        EXPECT_EQ(Args{"a.wav"}, o.files);
        EXPECT_EQ(c.depth, o.output.depth);
        EXPECT_EQ(c.dither, o.output.dither);
    }
}

TEST(RunInfo, OneLinePerFileAndStatusOneOnAnyErrorText)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "duosplit-cli-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so the folder's path can be taken from the
    // pattern only after this call.
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    const std::filesystem::path folder = pattern;
    const std::string good = (folder / "good.wav").string();
    std::string header(44, '\0');
    header.replace(0, 4, "RIFF");
    // Stores the low byte first: 8000 is 0x1F40, so 0x40 goes before 0x1F. The rate and data size
    // are four-byte fields whose upper bytes stay zero, which limits this to values below 65536.
    const auto put16 = [&header](size_t at, int v) { header[at] = char(v & 0xFF), header[at + 1] = char(v >> 8); };
    put16(22, 1);      // mono
    put16(24, 8000);   // Hz
    put16(32, 1);      // block align
    put16(34, 8);      // bits
    put16(40, 8000);   // data bytes
    // The unnamed stream closes at the end of this statement, so the header is on disk before
    // RunInfo opens it. No samples follow: the length comes from the header, 8000 bytes / 1 per
    // block = 8000 samples, or 1.000 s at 8000 Hz.
    std::ofstream(good, std::ios::binary) << header;
    const std::string missing = (folder / "missing.wav").string();

    const auto run = [](const std::vector<std::string>& files, std::string& text) {
        std::FILE* out = std::tmpfile();
        const int status = RunInfo(files, out);
        // The position after the last write is the size of the text. The rewind is also what
        // allows reading after writing on one stream.
        text.assign(size_t(std::ftell(out)), '\0');
        std::rewind(out);
        text.resize(std::fread(text.data(), 1, text.size(), out));
        std::fclose(out);
        return status;
    };
    std::string text;
    EXPECT_EQ(0, run({good}, text));
    EXPECT_EQ(good + ": 8 Bits, 1 Channels, 8000 Hz, 8 000 Samples, Time 0:01.000\n", text);
    // The missing file comes first to show that it does not stop the run: the good file still gets
    // its line, while the status stays 1.
    EXPECT_EQ(1, run({missing, good}, text));
    EXPECT_EQ(missing + ": Can't open filename\n" + good +
                  ": 8 Bits, 1 Channels, 8000 Hz, 8 000 Samples, Time 0:01.000\n",
              text);
    std::filesystem::remove_all(folder);
}
