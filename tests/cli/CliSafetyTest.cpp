// duosplit-cli with files that must not be lost: a log that is a file of the run, a log
// that cannot be saved, two runs sharing a log, a huge log, a closed stdout, and the
// reasons it gives for every failure.
#include "CliChild.h"
#include "PolyTake.h"

#include <cstring>
#include <dirent.h>

namespace {

std::string Lines(const std::string& text, const std::string& start)
{
    std::string found;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        if (text.compare(at, start.size(), start) == 0)
            found += text.substr(at, end - at);
        at = end;
    }
    return found;
}

bool UnderSanitizer()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#else
    return false;
#endif
}

// Every way of naming a file of the run, or a WAV file, as the log is refused before
// anything is split or written.
TEST_F(CliSplit, LogThatIsAFileOfTheRunOrAWavIsAUsageError)
{
    const std::string st = Wav("st.wav", 2);
    Wav("other.wav", 1);
    WriteFileBytes(folder.File("out/st_L.WAV"), "earlier output");
    WriteFileBytes(folder.File("rf64.bin"), "RF64 and more");
    WriteFileBytes(folder.File("bw64.bin"), "BW64 and more");
    WriteFileBytes(folder.File("rifx.bin"), "RIFX and more");
    WriteFileBytes(folder.File("notes.txt"), "# notes\n" + std::string(8896, 'n'));
    WriteFileBytes(folder.File("image.png"), std::string("\x89PNG\r\n\x1A\n", 8) + std::string(5000, '\0'));
    ASSERT_EQ(0, link(folder.File(st).c_str(), folder.File("hard.wav").c_str()));
    fs::create_symlink(folder.File(st), folder.File("sym.log"));
    const struct
    {
        const char* log;
        const char* why;
    } cases[] = {
        // a source, however it is named
        {"st.wav", "is a source file of this run"},
        {"./st.wav", "is a source file of this run"},
        {"hard.wav", "is a source file of this run"},
        {"sym.log", "is a source file of this run"},
        // an output, existing (by inode) or not yet (by path), of any channel count
        {"out/st_L.WAV", "is an output file of this run"},
        {"out/st_R.WAV", "is an output file of this run"},
        {"out/../out/st_M.WAV", "is an output file of this run"},
        {"out/st_1.WAV", "is an output file of this run"},
        {"out/st_012.WAV", "is an output file of this run"},
        // any other WAV file
        {"other.wav", "is a WAV file, not a log"},
        {"rf64.bin", "is a WAV file, not a log"},
        {"bw64.bin", "is a WAV file, not a log"},
        {"rifx.bin", "is a WAV file, not a log"},
        // any other file that holds more than its first bytes, read as a log's length, say
        {"notes.txt", "is not a log"},
        {"image.png", "is not a log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        const std::string before = ReadFileBytes(folder.File(c.log));
        CChild child({"-d", "out", "--log", c.log, st}, folder.Path());
        EXPECT_EQ(2, child.Wait());
        EXPECT_EQ("duosplit-cli: --log file '" + std::string(c.log) + "' " + c.why + " (try 'duosplit-cli --help')\n",
                  child.err);
        EXPECT_EQ("", child.out);
        EXPECT_EQ(before, ReadFileBytes(folder.File(c.log)));
        EXPECT_FALSE(fs::exists(folder.File("out/st_R.WAV")));
    }
    // a source that does not exist is still a source; a name that differs is a log
    CChild ghost({"--log", "ghost.wav", "ghost.wav"}, folder.Path());
    EXPECT_EQ(2, ghost.Wait());
    CChild fine({"-d", "out", "--log", "st.log", st}, folder.Path());
    EXPECT_EQ(0, fine.Wait());
    EXPECT_TRUE(fs::exists(folder.File("st.log")));
    // a log cut at its end is still a log, and is continued
    std::string cut = ReadFileBytes(folder.File("st.log"));
    cut.resize(cut.size() - 10);
    WriteFileBytes(folder.File("st.log"), cut);
    CChild again({"-d", "out", "--log", "st.log", st}, folder.Path());
    EXPECT_EQ(0, again.Wait());
    std::string kept, saved;
    EXPECT_EQ(0, CLogFile::Decode(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), kept));
    ASSERT_EQ(1, CLogFile::Read(folder.File("st.log"), saved));
    EXPECT_EQ(0u, saved.find(kept + "Extraction(s) Started at "));
}

// With --track-names the outputs' names come from the source's tracks, and so does the
// refusal of a log named as one of them; the options reach the job.
TEST_F(CliSplit, TrackNamesNameTheOutputsAndTheLogsTheyRefuse)
{
    WriteFileBytes(folder.File("take.wav"), MakePolyTake({"MixL", "MixR", ".x"}).File(false, false));
    for (const char* log : {"out/take_MixL.WAV", "out/take_3.WAV"}) {
        SCOPED_TRACE(log);
        CChild child({"-d", "out", "--track-names", "--log", log, "take.wav"}, folder.Path());
        EXPECT_EQ(2, child.Wait());
        EXPECT_EQ("duosplit-cli: --log file '" + std::string(log) +
                      "' is an output file of this run (try 'duosplit-cli --help')\n",
                  child.err);
    }
    CChild named({"-q", "-d", "out", "--track-names", "--no-metadata", "--log", "out/take_MixL.log", "take.wav"},
                 folder.Path());
    EXPECT_EQ(0, named.Wait());
    for (const char* name : {"out/take_MixL.WAV", "out/take_MixR.WAV", "out/take_3.WAV"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(3u, ChunksOf(ReadFileBytes(folder.File(name))).size());   // no metadata
    }
    // numbered names otherwise, with the metadata: a log may then take a track's name
    CChild numbered({"-q", "-d", "out", "--log", "out/take_Boom.WAV", "take.wav"}, folder.Path());
    EXPECT_EQ(0, numbered.Wait());
    EXPECT_EQ(7u, ChunksOf(ReadFileBytes(folder.File("out/take_1.WAV"))).size());
}

TEST_F(CliSplit, EveryFailureSaysWhyOnStderr)
{
    const std::string mo = Wav("mo.wav", 1), st = Wav("st.wav", 2);
    // a header that counts no channels loads, and is the one count left unsplit
    std::string none = MakeWav(1, 16, 8000, std::vector<int>(4, 100));
    none[22] = 0;
    WriteFileBytes(folder.File("none.wav"), none);
    Wav("st_L.WAV", 1);
    const std::string longTitle(250, 'n');
    Wav(longTitle + ".wav", 1);
    const struct
    {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"a missing file", {"nothing.wav"}, "duosplit-cli: nothing.wav: No such file or directory\n"},
        {"-q hides the progress, not the reasons",
         {"-q", "-d", "out/", "none.wav"},
         "duosplit-cli: none.wav: 0 channels: nothing to split\n"},
        {"a missing destination",
         {"-d", "missing/folder/", mo},
         "duosplit-cli: missing/folder/: no such folder\n"
         "duosplit-cli: missing/folder/mo_M.WAV: No such file or directory\n"},
        {"an output name too long",
         {"-d", "out/", longTitle + ".wav"},
         "duosplit-cli: out/" + longTitle + "_M.WAV: File name too long\n"},
        {"an output that is a source of the run",
         {st, "st_L.WAV"},
         "duosplit-cli: st_L.WAV: a source file of this run\n"},
        // outputs of a text that is no folder go into its folder part: said once
        {"a destination that is no folder",
         {"-d", "newdir", mo},
         "duosplit-cli: newdir: no such folder; the outputs go into the current folder\n"},
        {"a destination inside a folder",
         {"-d", "out/sub", mo},
         "duosplit-cli: out/sub: no such folder; the outputs go into out/\n"},
        {"a file as the destination",
         {"-d", "mo.wav", "none.wav"},
         "duosplit-cli: mo.wav: not a folder; the outputs go into the current folder\n"
         "duosplit-cli: none.wav: 0 channels: nothing to split\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CChild child(c.args, folder.Path());
        child.Wait();
        EXPECT_EQ(c.err, child.err);
    }
    EXPECT_TRUE(fs::exists(folder.File("mo_M.WAV")));
    EXPECT_TRUE(fs::exists(folder.File("out/mo_M.WAV")));

    // the reader's own reason, whichever words it has for a file that is no WAV
    WriteFileBytes(folder.File("junk.wav"), "junk");
    CChild junk({"junk.wav"}, folder.Path());
    EXPECT_EQ(1, junk.Wait());
    EXPECT_EQ(0u, junk.err.find("duosplit-cli: junk.wav: "));
    EXPECT_EQ(junk.err.size() - 1, junk.err.find('\n'));

    if (geteuid() != 0) {   // root reads whatever the mode says
        fs::permissions(folder.File(mo), fs::perms::none);
        CChild locked({mo}, folder.Path());
        EXPECT_EQ(1, locked.Wait());
        EXPECT_EQ("duosplit-cli: mo.wav: Permission denied\n", locked.err);
    }
}

// A name with line ends cannot forge a log line: control characters show as '?' in every
// place a name is printed or logged.
TEST_F(CliSplit, ControlCharactersInNamesShowAsQuestionMarks)
{
    const std::string crafted = Wav("a\nProcessed b.wav", 1);
    const std::string size = std::to_string(fs::file_size(folder.File(crafted)));
    CChild child({"--log", "runs.log", "-d", "out/", crafted, "x\r\n\x1b[2Jy.wav"}, folder.Path());
    EXPECT_EQ(1, child.Wait());
    EXPECT_EQ("        a?Processed b.wav = " + size + " Bytes\n        x???[2Jy.wav = 0 Bytes\n",
              Lines(child.out, "        a?") + Lines(child.out, "        x?"));
    EXPECT_EQ("        Processed a?Processed b.wav\n", Lines(child.out, "        Processed"));
    EXPECT_NE(std::string::npos, child.out.find("        Error When Trying To Load x???[2Jy.wav\n"));
    EXPECT_EQ("duosplit-cli: x???[2Jy.wav: No such file or directory\n", child.err);
    std::string saved;
    ASSERT_EQ(1, CLogFile::Read(folder.File("runs.log"), saved));
    EXPECT_NE(std::string::npos, saved.find("        Processed a?Processed b.wav\r\n"));
    EXPECT_NE(std::string::npos, saved.find("        a?Processed b.wav = " + size + " Bytes\r\n"));
    EXPECT_TRUE(fs::exists(folder.File("out/a\nProcessed b_M.WAV")));   // the file keeps its name

    // the summaries, and a usage error that quotes an argument
    const struct
    {
        std::vector<std::string> args;
        std::string out, err;
        int status;
    } cases[] = {
        {{"--info", crafted}, "a?Processed b.wav: 16 Bits, 1 Channels, 8000 Hz, 4 Samples, Time 0:00.001\n", "", 0},
        {{"--info", "\x1b]0;x\a.wav"}, "?]0;x?.wav: Can't open filename\n", "", 1},
        {{"-\x1b[2J", crafted}, "", "duosplit-cli: unknown option '-?[2J' (try 'duosplit-cli --help')\n", 2},
        // C1 controls: CSI in UTF-8, and a stray CSI or NEL byte that a Latin-1 terminal obeys
        {{"--info",
          "\xC2\x9B"
          "2J\x9B"
          "2J\x85.wav"},
         "?2J?2J?.wav: Can't open filename\n",
         "",
         1},
        {{"-\x9B"
          "2J",
          crafted},
         "",
         "duosplit-cli: unknown option '-?2J' (try 'duosplit-cli --help')\n",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out + c.err);
        CChild printed(c.args, folder.Path());
        EXPECT_EQ(c.status, printed.Wait());
        EXPECT_EQ(c.out, printed.out);
        EXPECT_EQ(c.err, printed.err);
    }
}

// Two files of one title in one run: the later one fails, the earlier one's outputs stay.
TEST_F(CliSplit, OneTitleTwiceKeepsTheEarlierOutputs)
{
    fs::create_directories(folder.File("a"));
    fs::create_directories(folder.File("b"));
    const struct
    {
        const char* first;
        const char* second;
    } cases[] = {
        {"a/x.wav", "b/x.wav"},   // two folders
        {"x.wav", "x.WAV"},       // one folder, the extension's case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        fs::remove_all(folder.File("out"));
        fs::create_directories(folder.File("out"));
        WriteFileBytes(folder.File(c.first), MakeWav(2, 16, 8000, {1, 2, 3, 4}));
        WriteFileBytes(folder.File(c.second), MakeWav(2, 16, 8000, {-5, -6, -7, -8}));
        const std::string mo = Wav("mo.wav", 1);
        CChild child({"-q", "--log", "runs.log", "-d", "out/", c.first, c.second, mo}, folder.Path());
        EXPECT_EQ(1, child.Wait());
        EXPECT_EQ("duosplit-cli: " + std::string(c.second) + ": its outputs would replace those of " + c.first +
                      ", split earlier in this run\n",
                  child.err);
        EXPECT_EQ("        Error When Trying To Save out/x_L.WAV\n        Error When Trying To Save out/x_R.WAV\n",
                  Lines(child.out, "        Error"));
        uint32_t rate = 0;
        EXPECT_EQ((std::vector<int>{1, 3}), MonoSamples(ReadFileBytes(folder.File("out/x_L.WAV")), rate));
        EXPECT_EQ((std::vector<int>{2, 4}), MonoSamples(ReadFileBytes(folder.File("out/x_R.WAV")), rate));
        EXPECT_TRUE(fs::exists(folder.File("out/mo_M.WAV")));   // the run goes on
        std::string saved;
        ASSERT_EQ(1, CLogFile::Read(folder.File("runs.log"), saved));
        EXPECT_NE(std::string::npos, saved.find("        Error When Trying To Save out/x_R.WAV\r\n"));
    }
}

// Names in a folder reached through a descriptor: paths past PATH_MAX cannot be named whole.
std::vector<std::string> NamesIn(int dir)
{
    std::vector<std::string> names;
    const int copy = dup(dir);
    DIR* listing = fdopendir(copy);
    if (listing == nullptr)
        return names;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(listing);
    return names;
}

// A destination the system cannot test is an error for the whole run, never a missing
// folder whose outputs would go into its parent.
TEST_F(CliSplit, DestinationThatCannotBeTestedFailsTheWholeRun)
{
    const std::string mo = Wav("mo.wav", 1);
    // Folders nested past 4096 bytes of path, made one at a time from the one above.
    const std::string level(200, 'd');
    std::vector<int> levels{open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    std::string deep;
    while (deep.size() <= 4200) {
        ASSERT_EQ(0, mkdirat(levels.back(), level.c_str(), 0755));
        levels.push_back(openat(levels.back(), level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(levels.back(), 0);
        deep += level + "/";
    }
    fs::create_directory_symlink("loop", folder.File("loop"));
    fs::create_directories(folder.File("shut/in"));
    fs::permissions(folder.File("shut"), fs::perms::none);
    const struct
    {
        std::string dest, reason;
        bool root;
    } cases[] = {
        {deep, "File name too long", true},
        {deep.substr(0, deep.size() - 1), "File name too long", true},   // without its '/'
        {deep + "new", "File name too long", true},
        {"loop/", "Too many levels of symbolic links", true},
        {"mo.wav/sub/", "Not a directory", true},
        {"shut/in/", "Permission denied", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason + " " + std::to_string(c.dest.size()));
        if (!c.root && geteuid() == 0)
            continue;   // root passes whatever the mode says
        CChild child({"-q", "-d", c.dest, mo}, folder.Path());
        EXPECT_EQ(1, child.Wait());
        EXPECT_EQ("duosplit-cli: " + c.dest + ": " + c.reason + "\n", child.err);
        EXPECT_NE(std::string::npos, child.out.find("        Error When Trying To Save " + c.dest + "\n"));
        EXPECT_EQ(std::string::npos, child.out.find("Processed"));
    }
    fs::permissions(folder.File("shut"), fs::perms::owner_all);
    // nothing written: not in the folder, not in its parent, not in the current folder
    EXPECT_EQ(std::vector<std::string>{}, NamesIn(levels.back()));
    EXPECT_EQ(std::vector<std::string>{level}, NamesIn(levels[levels.size() - 2]));
    EXPECT_FALSE(fs::exists(folder.File("mo_M.WAV")));
    // the folders go from the deepest up, each through the one above
    for (size_t i = levels.size() - 1; i > 0; --i) {
        close(levels[i]);
        EXPECT_EQ(0, unlinkat(levels[i - 1], level.c_str(), AT_REMOVEDIR));
    }
    close(levels[0]);
}

// Past the file size limit (ulimit -f) a write fails instead of killing the run: that
// output fails with its reason and leaves nothing, the others and the log are written.
TEST_F(CliSplit, FileSizeLimitFailsTheOutputNotTheRun)
{
    WriteFileBytes(folder.File("big.wav"), MakeWav(1, 16, 8000, std::vector<int>(100000, 5)));
    const std::string mo = Wav("mo.wav", 1);
    const auto smallFiles = [] {   // the signal's disposition is left as it comes
        const rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    CChild child({"-q", "--log", "runs.log", "-d", "out/", "big.wav", mo}, folder.Path(), smallFiles);
    EXPECT_EQ(1, child.Wait());
    EXPECT_EQ("duosplit-cli: out/big_M.WAV: File too large\n", child.err);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.File("out")))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"mo_M.WAV"}, names);
    std::string saved;
    ASSERT_EQ(1, CLogFile::Read(folder.File("runs.log"), saved));
    EXPECT_NE(std::string::npos, saved.find("        Error When Trying To Save out/big_M.WAV\r\n"));
    EXPECT_NE(std::string::npos, saved.find("Extraction(s) Ended at "));
}

// Under a low descriptor limit a file of many channels is split in groups that fit it.
TEST_F(CliSplit, ThousandChannelsSplitWholeUnderALowDescriptorLimit)
{
    constexpr int kChannels = 1000;
    std::vector<int> samples;
    for (int frame = 0; frame < 3; ++frame)
        for (int channel = 0; channel < kChannels; ++channel)
            samples.push_back(channel * 10 + frame);
    WriteFileBytes(folder.File("many.wav"), MakeWav(kChannels, 16, 8000, samples));
    const auto fewDescriptors = [] {
        close_range(3, ~0U, 0);   // what the test process holds open is not the program's
        const rlimit limit{64, 64};
        setrlimit(RLIMIT_NOFILE, &limit);
    };
    CChild child({"-q", "--log", "runs.log", "-d", "out/", "many.wav"}, folder.Path(), fewDescriptors);
    EXPECT_EQ(0, child.Wait()) << child.err;
    EXPECT_EQ("", child.err);
    size_t outputs = 0;
    for (const auto& entry : fs::directory_iterator(folder.File("out"))) {
        EXPECT_NE('.', entry.path().filename().string()[0]) << entry.path();   // no temporary left
        ++outputs;
    }
    EXPECT_EQ(size_t(kChannels), outputs);
    for (int channel : {1, 57, 58, 500, 1000}) {   // the first and last of groups, wherever they fall
        SCOPED_TRACE(channel);
        char name[32];
        std::snprintf(name, sizeof name, "out/many_%04d.WAV", channel);
        uint32_t rate = 0;
        const int first = (channel - 1) * 10;
        EXPECT_EQ((std::vector<int>{first, first + 1, first + 2}), MonoSamples(ReadFileBytes(folder.File(name)), rate));
    }
}

// A log that cannot be saved keeps its old text, and the run says so and fails.
TEST_F(CliSplit, FailedLogSaveLeavesTheOldLogAndSaysWhy)
{
    const std::string mo = Wav("mo.wav", 1);
    const std::string old(50000, 'o');
    fs::create_directories(folder.File("logdir"));
    fs::create_directories(folder.File("locked"));
    ASSERT_EQ(1, CLogFile::Write(folder.File("full.log"), old));
    ASSERT_EQ(1, CLogFile::Write(folder.File("locked/runs.log"), old));
    const auto fullDisk = [] {   // writes stop at 20 kB, as on a full disk (EFBIG, not a kill)
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{20000, 20000};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    const struct
    {
        const char* log;
        std::string reason;
        std::function<void()> setUp;
        bool root;
    } cases[] = {
        {"logdir", "Is a directory", {}, true},
        {"full.log", "File too large", fullDisk, true},
        {"locked/runs.log", "Permission denied", {}, false},
        {"dangling.log", "No such file or directory", {}, true},
        {"readonly.log", "Read-only file, not replaced", {}, true},   // its mode counts, also for root
    };
    ASSERT_EQ(1, CLogFile::Write(folder.File("readonly.log"), old));
    fs::permissions(folder.File("readonly.log"), fs::perms::owner_read | fs::perms::group_read);
    fs::create_symlink("missing/runs.log", folder.File("dangling.log"));
    fs::permissions(folder.File("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        if (!c.root && geteuid() == 0)
            continue;   // root writes whatever the mode says
        fs::remove(folder.File("out/mo_M.WAV"));
        CChild child({"--log", c.log, "-d", "out/", mo}, folder.Path(), c.setUp);
        EXPECT_EQ(1, child.Wait());
        EXPECT_EQ("duosplit-cli: " + std::string(c.log) + ": log not saved: " + c.reason + "\n", child.err);
        EXPECT_TRUE(fs::exists(folder.File("out/mo_M.WAV")));   // the split itself went well
        if (fs::is_regular_file(folder.File(c.log))) {
            std::string kept;
            EXPECT_EQ(1, CLogFile::Read(folder.File(c.log), kept));
            EXPECT_EQ(old, kept);
        }
    }
    fs::permissions(folder.File("locked"), fs::perms::owner_all);
    for (const auto& entry : fs::directory_iterator(folder.Path()))   // no temporary left
        EXPECT_NE('.', entry.path().filename().string()[0]) << entry.path();
}

// An output whose name holds a file its owner made read-only fails, as cp without -f does,
// and the file stays; the source's other outputs are written. Root keeps to the mode too.
TEST_F(CliSplit, AReadOnlyOutputIsNotReplaced)
{
    const std::string st = Wav("st.wav", 2);
    WriteFileBytes(folder.File("out/st_L.WAV"), "kept");
    fs::permissions(folder.File("out/st_L.WAV"), fs::perms::owner_read | fs::perms::others_write);
    CChild child({"--log", "runs.log", "-d", "out/", st}, folder.Path());
    EXPECT_EQ(1, child.Wait());
    EXPECT_EQ("duosplit-cli: out/st_L.WAV: Read-only file, not replaced\n", child.err);
    EXPECT_EQ("kept", ReadFileBytes(folder.File("out/st_L.WAV")));
    EXPECT_TRUE(fs::exists(folder.File("out/st_R.WAV")));
    std::string saved;
    ASSERT_EQ(1, CLogFile::Read(folder.File("runs.log"), saved));
    EXPECT_NE(std::string::npos, saved.find("        Error When Trying To Save out/st_L.WAV\r\n"));
    for (const auto& entry : fs::directory_iterator(folder.File("out")))   // no temporary left
        EXPECT_NE('.', entry.path().filename().string()[0]) << entry.path();
}

// Two runs that save the same log at once both keep their lines: the test holds the log's
// lock until both runs have split and wait to save.
TEST_F(CliSplit, TwoRunsSharingALogKeepBothRunsLines)
{
    const std::string a = Wav("a.wav", 1), b = Wav("b.wav", 1);
    ASSERT_EQ(1, CLogFile::Write(folder.File("runs.log"), "EARLIER\r\n"));
    const int held = open(folder.File("runs.log").c_str(), O_RDONLY | O_CLOEXEC);   // not the children's
    ASSERT_EQ(0, flock(held, LOCK_EX));
    CChild first({"--log", "runs.log", "-d", "out/", a}, folder.Path());
    CChild second({"--log", "runs.log", "-d", "out/", b}, folder.Path());
    EXPECT_TRUE(first.ReadUntil(false, "Extraction(s) Ended"));
    EXPECT_TRUE(second.ReadUntil(false, "Extraction(s) Ended"));
    close(held);
    EXPECT_EQ(0, first.Wait());
    EXPECT_EQ(0, second.Wait());
    std::string saved;
    ASSERT_EQ(1, CLogFile::Read(folder.File("runs.log"), saved));
    EXPECT_EQ(0u, saved.find("EARLIER\r\n"));
    EXPECT_NE(std::string::npos, saved.find("        Processed a.wav\r\n"));
    EXPECT_NE(std::string::npos, saved.find("        Processed b.wav\r\n"));
}

// A log of gigabytes (a sparse file) is continued from its stored length: only its tail is
// read, so a process limited to 512 MB of address space continues it.
TEST_F(CliSplit, HugeLogIsContinuedFromItsTailInLittleMemory)
{
    if (UnderSanitizer())
        GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit";
    const std::string mo = Wav("mo.wav", 1);
    const uint64_t length = uint64_t(5) << 30;   // 5 GiB of text: the 64-bit prefix
    std::string prefix(7, '\xFF');
    for (int i = 0; i < 8; ++i)
        prefix += static_cast<char>(length >> (8 * i) & 0xFF);
    std::string tail;
    for (int i = 0; tail.size() < 100000; ++i)
        tail += "line " + std::to_string(i) + "\r\n";
    tail = tail.substr(tail.size() - 100000);
    {
        const int fd = open(folder.File("big.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ssize_t(prefix.size()), pwrite(fd, prefix.data(), prefix.size(), 0));
        const off_t end = off_t(prefix.size() + length);
        ASSERT_EQ(ssize_t(tail.size()), pwrite(fd, tail.data(), tail.size(), end - off_t(tail.size())));
        close(fd);
    }
    const auto smallMemory = [] {
        const rlimit limit{512u << 20, 512u << 20};
        setrlimit(RLIMIT_AS, &limit);
    };
    CChild child({"--log", "big.log", "-d", "out/", mo}, folder.Path(), smallMemory);
    ASSERT_EQ(0, child.Wait()) << child.err;
    std::string saved;
    ASSERT_EQ(1, CLogFile::Read(folder.File("big.log"), saved));
    std::string run;
    for (char ch : child.out)
        run += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    const std::string kept = (tail + run).substr(tail.size() + run.size() - 64000);
    EXPECT_EQ("...Log Truncated..." + kept, saved);
}

// `duosplit-cli ... | head -2`: the reader goes away, the batch and its log do not.
TEST_F(CliSplit, ClosedStdoutStopsThePrintingNotTheBatch)
{
    const std::string a = Wav("a.wav", 1), b = Wav("b.wav", 2);
    const auto readerGone = [] {
        int pipeEnds[2];
        if (pipe(pipeEnds) == 0) {
            close(pipeEnds[0]);
            dup2(pipeEnds[1], STDOUT_FILENO);
        }
    };
    CChild child({"--log", "runs.log", "-d", "out/", a, b}, folder.Path(), readerGone);
    EXPECT_EQ(1, child.Wait());
    EXPECT_EQ("duosplit-cli: error writing to standard output: Broken pipe\n", child.err);
    EXPECT_TRUE(fs::exists(folder.File("out/a_M.WAV")));
    EXPECT_TRUE(fs::exists(folder.File("out/b_R.WAV")));
    std::string saved;
    ASSERT_EQ(1, CLogFile::Read(folder.File("runs.log"), saved));
    EXPECT_NE(std::string::npos, saved.find("Extraction(s) Ended at "));
}

}   // namespace
