// duosplit-cli's split mode end to end: the program is run as a child process, its
// stdout, stderr and exit status read back; Ctrl-C is a real SIGINT.
#include "CliChild.h"

namespace {

TEST_F(CliSplit, ExitStatusesAndTheLogOnStdout)
{
    const std::string st = Wav("st.wav", 2), mo = Wav("mo.wav", 1), six = Wav("six.wav", 6);
    std::string noChannels = MakeWav(1, 16, 8000, {100});
    noChannels[22] = 0;   // a header of 0 channels, which loads with nothing to split
    WriteFileBytes(folder.File("none.wav"), noChannels);
    WriteFileBytes(folder.File("junk.wav"), "junk");
    const struct
    {
        const char* what;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"every file split", {"-d", "out", st, mo}, 0},
        {"a load error", {"-d", "out/", st, "junk.wav"}, 1},
        {"six channels split", {"-q", "-d", "out/", six}, 0},
        {"an unsupported channel count", {"-q", "-d", "out/", "none.wav"}, 1},
        {"a save error", {"-d", "missing/folder/", mo}, 1},
        {"a missing file", {"nothing.wav"}, 1},
        {"no file at all", {"-d", "out"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CChild child(c.args, folder.Path());
        EXPECT_EQ(c.status, child.Wait());
        EXPECT_EQ(std::string::npos, child.out.find('\r'));
        if (c.status == 0) {
            EXPECT_EQ("", child.err);   // not a terminal: no progress line
        }
    }
    EXPECT_TRUE(fs::exists(folder.File("out/st_L.WAV")));
    EXPECT_TRUE(fs::exists(folder.File("out/mo_M.WAV")));
    EXPECT_TRUE(fs::exists(folder.File("out/six_6.WAV")));

    CChild child({"-d", "out/", st, "junk.wav"}, folder.Path());
    child.Wait();
    EXPECT_EQ("Extraction(s) Started at \n"
              "        st.wav = " +
                  std::to_string(fs::file_size(folder.File(st))) +
                  " Bytes\n"
                  "        junk.wav = 4 Bytes\n"
                  "        -> Total = " +
                  std::to_string(fs::file_size(folder.File(st)) + 4) +
                  " Bytes\n"
                  "        Processed st.wav\n"
                  "        Error When Trying To Load junk.wav\n"
                  "Extraction(s) Ended at \n\n",
              WithoutStamps(child.out));
}

// --depth reaches the job: the outputs' format chunk says what was asked for.
TEST_F(CliSplit, DepthChoosesTheOutputsFormat)
{
    const std::string mo = Wav("mo.wav", 1);
    const struct
    {
        const char* depth;
        int tag, bits;
    } cases[] = {{"16", 1, 16}, {"24", 1, 24}, {"float", 3, 32}, {"same", 1, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        CChild child({"--depth", c.depth, "--dither", "-d", "out/", mo}, folder.Path());
        ASSERT_EQ(0, child.Wait());
        const std::string output = ReadFileBytes(folder.File("out/mo_M.WAV"));
        ASSERT_GE(output.size(), 44u);
        EXPECT_EQ(c.tag, uint8_t(output[20]));
        EXPECT_EQ(c.bits, uint8_t(output[34]));
    }
}

TEST_F(CliSplit, LogFileIsContinuedButNotPrinted)
{
    const std::string mo = Wav("mo.wav", 1);
    CChild first({"--log", "runs.log", "-d", "out/", mo}, folder.Path());
    ASSERT_EQ(0, first.Wait());
    CChild second({"--log", "runs.log", "-d", "out/", mo}, folder.Path());
    ASSERT_EQ(0, second.Wait());
    EXPECT_EQ(first.out.size(), second.out.size());   // the earlier run is not shown again

    std::string saved;
    ASSERT_EQ(1, CLogFile::Read(folder.File("runs.log"), saved));
    std::string both = first.out + second.out, crlf;
    for (char ch : both)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(crlf, saved);

    CChild none({"-d", "out/", mo}, folder.Path());
    none.Wait();
    EXPECT_FALSE(fs::exists(folder.File("Duosplits.LOG")));
}

// A named pipe where the log file goes neither holds the run (opening it for reading
// would wait for a writer, opening it for writing for a reader) nor is replaced by a file:
// the log is not saved, and the run says so.
TEST_F(CliSplit, LogFileThatIsANamedPipeNeverHoldsTheRun)
{
    const std::string mo = Wav("mo.wav", 1);
    ASSERT_EQ(0, mkfifo(folder.File("pipe.log").c_str(), 0600));
    CChild child({"--log", "pipe.log", "-d", "out/", mo}, folder.Path());
    EXPECT_EQ(1, child.Wait());
    EXPECT_NE(std::string::npos, child.out.find("Extraction(s) Ended at "));
    EXPECT_EQ("duosplit-cli: pipe.log: log not saved: not a regular file\n", child.err);
    EXPECT_TRUE(fs::is_fifo(folder.File("pipe.log")));
    EXPECT_TRUE(fs::exists(folder.File("out/mo_M.WAV")));
}

// A source that is a named pipe reads as the empty file it holds instead of waiting for a
// writer: no WAV file, in the summary as in the split.
TEST_F(CliSplit, SourceThatIsANamedPipeIsNoWaveFile)
{
    ASSERT_EQ(0, mkfifo(folder.File("fifo.wav").c_str(), 0600));
    CChild info({"--info", "fifo.wav"}, folder.Path());
    EXPECT_EQ(1, info.Wait());
    EXPECT_EQ("fifo.wav: Not a windows .WAV file !\n", info.out);
    CChild split({"-d", "out/", "fifo.wav"}, folder.Path());
    EXPECT_EQ(1, split.Wait());
    EXPECT_NE(std::string::npos, split.out.find("        fifo.wav = 0 Bytes\n"));
    EXPECT_NE(std::string::npos, split.out.find("        Error When Trying To Load fifo.wav\n"));
}

// The first SIGINT, SIGTERM or SIGHUP aborts after the file in hand, saves the log and
// exits as a shell expects for that signal.
TEST_F(CliInterrupt, FirstSignalAbortsLikeTheAbortButtonAndSavesTheLog)
{
    const struct
    {
        int signal;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        WithChildInsideBig({"--log", "runs.log", "-d", "out/", "a.wav", "big.wav", "b.wav"}, [&](CChild& child) {
            child.Signal(c.signal);
            child.Continue();
            child.ReadUntil(true, "aborting");
            const int status = child.Wait();
            const std::string log = WithoutStamps(child.out);
            if (log.find("Processed b.wav") != std::string::npos)
                return false;   // big.wav was nearly done when the child was stopped
            EXPECT_NE(std::string::npos, child.err.find("aborting"));
            EXPECT_EQ(c.status, status);
            // the file in hand is finished, the next one is not begun
            EXPECT_EQ("        Processed big.wav\n*** Extraction(s) Aborted at \n\n",
                      log.substr(log.rfind("        Processed")));
            EXPECT_TRUE(fs::exists(folder.File("out/a_M.WAV")));
            EXPECT_TRUE(BigOutputIsComplete());
            EXPECT_FALSE(fs::exists(folder.File("out/b_M.WAV")));
            std::string saved;
            EXPECT_EQ(1, CLogFile::Read(folder.File("runs.log"), saved));
            EXPECT_NE(std::string::npos, saved.find("*** Extraction(s) Aborted at "));
            return true;
        });
    }
}

// `timeout -s INT` and a terminal's Ctrl-C reach the process and then its group: the
// two copies, microseconds apart, are one interrupt.
TEST_F(CliInterrupt, TwoInterruptsWithin200MsAreOne)
{
    bool held = false;
    WithChildInsideBig({"--log", "runs.log", "-d", "out/", "a.wav", "big.wav", "b.wav"}, [&](CChild& child) {
        child.Continue();
        const auto before = std::chrono::steady_clock::now();
        child.Interrupt();
        child.Interrupt();
        const auto apart = std::chrono::steady_clock::now() - before;
        child.ReadUntil(true, "aborting");
        const int status = child.Wait();
        if (child.out.find("Processed b.wav") != std::string::npos)
            return false;
        EXPECT_NE(std::string::npos, child.err.find("aborting"));
        held = apart > std::chrono::milliseconds(150);
        if (held)
            return true;
        EXPECT_EQ(130, status);
        EXPECT_NE(std::string::npos, child.out.find("*** Extraction(s) Aborted at "));
        EXPECT_TRUE(fs::exists(folder.File("runs.log")));
        return true;
    });
    if (held)
        GTEST_SKIP() << "the machine held the test between the two signals";
}

// A second signal ends the process at once, with the status of that signal, and removes
// the output it was writing: nothing but the finished a_M.WAV is left in out/.
TEST_F(CliInterrupt, SecondSignalEndsAtOnce)
{
    const struct
    {
        int first, second, status;
    } cases[] = {
        {SIGINT, SIGINT, 130},
        {SIGTERM, SIGTERM, 143},
        {SIGINT, SIGHUP, 129},
        {SIGHUP, SIGINT, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        WithChildInsideBig({"-d", "out/", "a.wav", "big.wav", "b.wav"}, [&](CChild& child) {
            child.Signal(c.first);
            child.Continue();
            child.ReadUntil(true, "aborting");
            // Held still past the one-interrupt window, so that big.wav is not done first.
            child.Stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            child.Signal(c.second);
            child.Continue();
            const int status = child.Wait();
            if (fs::exists(folder.File("out/big_M.WAV")))
                return false;
            EXPECT_NE(std::string::npos, child.err.find("aborting"));
            EXPECT_EQ(c.status, status);
            EXPECT_EQ(std::string::npos, child.out.find("Aborted"));
            EXPECT_EQ(std::vector<std::string>{"a_M.WAV"}, OutNames());
            return true;
        });
    }
}

// What a second signal leaves: no temporary file that was being written.
TEST(CliSignals, SecondSignalRemovesTheTemporaryFilesBeingWritten)
{
    CTempFolder folder;
    const std::string temporary = folder.File(".runs.log.abcdef");
    WriteFileBytes(temporary, "half a log");
    const pid_t pid = fork();
    if (pid == 0) {
        CCliSignals signals;
        signals.Unblock();
        CPendingFile pending(temporary);
        raise(SIGTERM);   // asks for an abort only
        if (CCliSignals::Received() != SIGTERM || access(temporary.c_str(), F_OK) != 0)
            _exit(1);
        raise(SIGTERM);   // ends the process
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(143, WEXITSTATUS(status));
    EXPECT_FALSE(fs::exists(temporary));
}

TEST(ConsoleProgress, OneLineCutToTheTerminal)
{
    STimeTexts times{"Time Remaining :   0h : 04m : 09s", "Elapsed Time :   0h : 01m : 23s",
                     "Total Time :   0h : 05m : 32s"};
    const std::string full = CConsoleTaskView::ProgressLine("42.37 %", "Extracting Left && Right Audio Channels",
                                                            "Loading a.wav", times, 200);
    EXPECT_EQ("42.37 %  Extracting Left & Right Audio Channels: Loading a.wav  elapsed 0h01m23s  left 0h04m09s", full);
    // a narrow terminal keeps the times and cuts the step
    const std::string narrow = CConsoleTaskView::ProgressLine("42.37 %", "Extracting Left && Right Audio Channels",
                                                              "Loading a.wav", times, 60);
    EXPECT_EQ(59u, narrow.size());
    EXPECT_EQ("42.37 %  Extracting Left &  elapsed 0h01m23s  left 0h04m09s", narrow);
    // no estimate yet: no remaining time
    EXPECT_EQ("0.00 %  Preparing Extraction: Getting x Infos",
              CConsoleTaskView::ProgressLine("0.00 %", "Preparing Extraction", "Getting x Infos", STimeTexts(), 80));
    // a control character can neither steer the terminal nor break the line
    EXPECT_EQ("0.00 %  Preparing Extraction: Getting ?[2J?x?y Infos",
              CConsoleTaskView::ProgressLine("0.00 %", "Preparing Extraction", "Getting \x1b[2J\rx\ny Infos",
                                             STimeTexts(), 80));
}

// The console's line follows the elapsed time on every tick, not only the position, and
// its time left counts down from the last total estimate.
TEST(ConsoleProgress, RedrawnWhenTheElapsedTimeMoves)
{
    CTaskRunner runner;
    std::FILE* err = std::tmpfile();
    ASSERT_NE(nullptr, err);
    CConsoleTaskView view(runner, true, stdout, err);
    view.ShowTaskName("Extracting");
    STimeTexts times{"Time Remaining :   0h : 04m : 09s", "Elapsed Time :   0h : 01m : 23s",
                     "Total Time :   0h : 05m : 32s"};
    view.ShowTimeTexts(times);
    const long drawn = std::ftell(err);
    view.ShowTimeTexts(times);   // nothing moved: nothing drawn
    EXPECT_EQ(drawn, std::ftell(err));
    times.elapsed = "Elapsed Time :   0h : 01m : 24s";
    view.ShowTimeTexts(times);
    std::string shown(static_cast<size_t>(std::ftell(err)), '\0');
    std::rewind(err);
    ASSERT_EQ(shown.size(), std::fread(shown.data(), 1, shown.size(), err));
    EXPECT_EQ("\r0.00 %  Extracting  elapsed 0h01m24s  left 0h04m08s", shown.substr(drawn));
    std::fclose(err);

    // past the estimate the time left stays at zero
    times.elapsed = "Elapsed Time :   0h : 06m : 00s";
    EXPECT_EQ("0.00 %  Extracting  elapsed 0h06m00s  left 0h00m00s",
              CConsoleTaskView::ProgressLine("0.00 %", "Extracting", "", times, 80));
}

}   // namespace

// A file whose data is cut short, in the middle of its fifth frame of eight: refused as
// always, with the option named, and split in its four whole frames with --partial, which
// says so on stderr. A file that holds no whole frame is refused either way.
TEST_F(CliSplit, CutFileSplitInPartOnlyWhenAsked)
{
    const std::string whole = MakeWav(2, 16, 8000, {1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7, 8, -8});
    WriteFileBytes(folder.File("cut.wav"), whole.substr(0, 44 + 4 * 4 + 2));
    WriteFileBytes(folder.File("empty.wav"), whole.substr(0, 44 + 3));

    CChild refused({"-d", "out/", "cut.wav"}, folder.Path());
    EXPECT_EQ(1, refused.Wait());
    EXPECT_EQ("duosplit-cli: cut.wav: data shorter than its header (--partial splits the whole frames it holds)\n",
              refused.err);
    EXPECT_FALSE(fs::exists(folder.File("out/cut_L.WAV")));

    CChild split({"--partial", "-d", "out/", "cut.wav"}, folder.Path());
    EXPECT_EQ(0, split.Wait());
    EXPECT_EQ("duosplit-cli: cut.wav: cut short: 4 of 8 frames split\n", split.err);
    EXPECT_NE(std::string::npos,
              split.out.find("        Cut Short: 4 Of 8 Frames Split For cut.wav\n"
                             "        Processed cut.wav\n"));
    uint32_t rate = 0;
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), MonoSamples(ReadFileBytes(folder.File("out/cut_L.WAV")), rate));
    EXPECT_EQ((std::vector<int>{-1, -2, -3, -4}), MonoSamples(ReadFileBytes(folder.File("out/cut_R.WAV")), rate));

    CChild none({"--partial", "-d", "out/", "empty.wav"}, folder.Path());
    EXPECT_EQ(1, none.Wait());
    EXPECT_EQ("duosplit-cli: empty.wav: no whole frame of audio\n", none.err);
    EXPECT_FALSE(fs::exists(folder.File("out/empty_L.WAV")));
}
