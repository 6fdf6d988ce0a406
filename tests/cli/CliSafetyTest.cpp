// duosplit-cli with files that must not be lost: a log that is a file of the run, a log
// that cannot be saved, two runs sharing a log, a huge log, a closed stdout, and the
// reasons it gives for every failure.
#include "CliChild.h"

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
    ASSERT_EQ(0, link(folder.File(st).c_str(), folder.File("hard.wav").c_str()));
    fs::create_symlink(folder.File(st), folder.File("sym.log"));
    const struct { const char* log; const char* why; } cases[] = {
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        const std::string before = ReadFileBytes(folder.File(c.log));
        CChild child({"-d", "out", "--log", c.log, st}, folder.Path());
        EXPECT_EQ(2, child.Wait());
        EXPECT_EQ("duosplit-cli: --log file '" + std::string(c.log) + "' " + c.why +
                      " (try 'duosplit-cli --help')\n",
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
    const struct { const char* what; std::vector<std::string> args; std::string err; } cases[] = {
        {"a missing file", {"nothing.wav"}, "duosplit-cli: nothing.wav: No such file or directory\n"},
        {"-q hides the progress, not the reasons", {"-q", "-d", "out/", "none.wav"},
         "duosplit-cli: none.wav: 0 channels: nothing to split\n"},
        {"a missing destination", {"-d", "missing/folder/", mo},
         "duosplit-cli: missing/folder/: no such folder\n"
         "duosplit-cli: missing/folder/mo_M.WAV: No such file or directory\n"},
        {"an output name too long", {"-d", "out/", longTitle + ".wav"},
         "duosplit-cli: out/" + longTitle + "_M.WAV: File name too long\n"},
        {"an output that is a source of the run", {st, "st_L.WAV"},
         "duosplit-cli: st_L.WAV: a source file of this run\n"},
        // outputs of a text that is no folder go into its folder part: said once
        {"a destination that is no folder", {"-d", "newdir", mo},
         "duosplit-cli: newdir: no such folder; the outputs go into the current folder\n"},
        {"a destination inside a folder", {"-d", "out/sub", mo},
         "duosplit-cli: out/sub: no such folder; the outputs go into out/\n"},
        {"a file as the destination", {"-d", "mo.wav", "none.wav"},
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

// A name with line ends cannot forge a log line: control characters show as '?'.
TEST_F(CliSplit, ControlCharactersInNamesShowAsQuestionMarks)
{
    const std::string crafted = Wav("a\nProcessed b.wav", 1);
    CChild child({"--log", "runs.log", "-d", "out/", crafted, "x\r\n\x1b[2Jy.wav"}, folder.Path());
    EXPECT_EQ(1, child.Wait());
    EXPECT_EQ("        Processed a?Processed b.wav\n", Lines(child.out, "        Processed"));
    EXPECT_NE(std::string::npos, child.out.find("        Error When Trying To Load x???[2Jy.wav\n"));
    EXPECT_EQ("duosplit-cli: x???[2Jy.wav: No such file or directory\n", child.err);
    std::string saved;
    ASSERT_EQ(1, CLogFile::Read(folder.File("runs.log"), saved));
    EXPECT_NE(std::string::npos, saved.find("        Processed a?Processed b.wav\r\n"));
    EXPECT_TRUE(fs::exists(folder.File("out/a\nProcessed b_M.WAV")));   // the file keeps its name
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
    const struct { const char* log; std::string reason; std::function<void()> setUp; bool root; } cases[] = {
        {"logdir", "Is a directory", {}, true},
        {"full.log", "File too large", fullDisk, true},
        {"locked/runs.log", "Permission denied", {}, false},
    };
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
