// The extraction job on small folders of real files: its log line by line, its outputs,
// its abort in either pass, and the mends for big counts, odd destinations and sources
// that an output would overwrite.
#include "ExtractTestKit.h"
#include "SourceSplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the extraction job on WAV files written to a temporary folder and compares its log, its
// outputs, the texts shown and the events raised. Most tests queue sources with Add, let
// SExtractRun carry the job through its two passes (sizes first, then splitting) and check the
// returned lines, in which the time reads STAMP. Tests that must step in while a file is being
// split drive a CTaskRunner themselves, with a view that acts on a chosen step text.
const std::string kIndent = "        ";

// GoogleTest builds a new fixture for each TEST_F, so queued paths, hooks and logged lines do not
// carry over from one test to the next. Tests that run the job more than once make a further
// SExtractRun, so that each run's lines and step texts are read on their own.
class ExtractJob : public ::testing::Test
{
protected:
    CTempFolder folder;
    CListSource source;
    SExtractRun run;

    std::string In(const std::string& name) { return folder.File("in/" + name); }
    std::string Out(const std::string& name) { return folder.File("out/" + name); }
    // Both folders must exist before a test starts: Add writes straight into in/, and several
    // tests list out/ even when the job wrote nothing there.
    void SetUp() override
    {
        fs::create_directories(folder.File("in"));
        fs::create_directories(folder.File("out"));
        source.dest = folder.File("out/");
    }
    // The order of the calls is the order of the batch, and so of the log lines. A name with a
    // subfolder, such as b/x.wav, needs that folder made first.
    std::string Add(const std::string& name, const std::string& bytes)
    {
        WriteFileBytes(In(name), bytes);
        source.paths.push_back(In(name));
        return In(name);
    }
    // Builds the line expected from pass one. The size is read at the moment of the call, so call
    // it while the file is as the job will find it; a missing file counts as 0 bytes, as in the
    // job's own log.
    std::string SizeLine(const std::string& path)
    {
        return kIndent + path + " = " + std::to_string(fs::exists(path) ? fs::file_size(path) : 0) + " Bytes";
    }
};

TEST_F(ExtractJob, WholeRunLogsEveryFileAndWritesTheChannels)
{
    const std::string stereo = Add("take.wav", MakeWav(2, 16, 44100, {100, -200, 300, -400, 32767, -32768}));
    const std::string mono8 = Add("a.b.wav", MakeWav(1, 8, 22050, {128, 255, 0, 1}));
    const std::string six = Add("six.wav", MakeWav(6, 16, 8000, {1, 2, 3, 4, 5, 6}));
    std::string noChannels = MakeWav(1, 16, 8000, {1});
    // Offset 22 is the low byte of the channel count in a WAV header whose fmt chunk comes first.
    // The count was 1, so clearing this byte makes it 0 and leaves the rest of the header valid.
    noChannels[22] = 0;
    const std::string none = Add("none.wav", noChannels);
    const std::string junk = Add("junk.wav", "not a wave file at all");
    const std::string gone = In("gone.wav");
    source.paths.push_back(gone);

    // Pass one counts whatever is on disk, so the junk file's bytes are in the total and the
    // missing file adds nothing. In pass two an unsupported channel count still ends in a
    // Processed line, while a file that cannot be loaded gets only its error line.
    const std::vector<std::string> expected = {
        "Extraction(s) Started at STAMP",
        SizeLine(stereo),
        SizeLine(mono8),
        SizeLine(six),
        SizeLine(none),
        SizeLine(junk),
        kIndent + gone + " = 0 Bytes",
        kIndent + "-> Total = " +
            std::to_string(fs::file_size(stereo) + fs::file_size(mono8) + fs::file_size(six) + fs::file_size(none) +
                           fs::file_size(junk)) +
            " Bytes",
        kIndent + "Processed " + stereo,
        kIndent + "Processed " + mono8,
        kIndent + "Processed " + six,
        kIndent + "Number Of Channels Unsupported For " + none,
        kIndent + "Processed " + none,
        kIndent + "Error When Trying To Load " + junk,
        kIndent + "Error When Trying To Load " + gone,
        "Extraction(s) Ended at STAMP",
        "",
    };
    EXPECT_EQ(expected, run.Run(source));

    uint32_t rate = 0;
    EXPECT_EQ((std::vector<int>{100, 300, 32767}), MonoSamples(ReadFileBytes(Out("take_L.WAV")), rate));
    EXPECT_EQ(44100u, rate);
    // The lowest 16-bit value, -32768, comes out as -32767, while the other samples pass
    // unchanged.
    EXPECT_EQ((std::vector<int>{-200, -400, -32767}), MonoSamples(ReadFileBytes(Out("take_R.WAV")), rate));
    // 8-bit samples go through doubles, (b - 128) / 127; byte 0 lies below full scale and clamps
    EXPECT_EQ((std::vector<int>{0, 32767, -32767, -32767}), MonoSamples(ReadFileBytes(Out("a.b_M.WAV")), rate));
    EXPECT_EQ(22050u, rate);
    const std::string left = ReadFileBytes(Out("take_L.WAV"));
    for (const std::string text : {"ICRD", "STAMP", "ISFT", kExtractCreditText, "Dsplit_V10"})
        EXPECT_NE(std::string::npos, left.find(text)) << text;
    EXPECT_EQ(std::string::npos, left.find("ICOP"));
    EXPECT_EQ((std::vector<int>{6}), MonoSamples(ReadFileBytes(Out("six_6.WAV")), rate));
    // Two outputs of the stereo file, one of the mono file and six of the six-channel file; the
    // three bad sources must add none.
    EXPECT_EQ(3 + 6, std::distance(fs::directory_iterator(folder.File("out")), fs::directory_iterator()));

    const std::vector<EExtractEvent> events = {EExtractEvent::Unsupported, EExtractEvent::LoadFailed,
                                               EExtractEvent::LoadFailed};
    EXPECT_EQ(events, source.events);
    EXPECT_EQ("Extracted Left && Right Audio Channels", run.view.taskName);
    EXPECT_EQ("Done", run.view.stepName);
    // The bar must end full although three of the six sources gave no output.
    EXPECT_EQ(run.runner.ProgressMax, run.runner.ProgressPos);
    const std::vector<std::string> phases = {"Preparing Extraction", "Extracting Left && Right Audio Channels",
                                             "Extracted Left && Right Audio Channels"};
    EXPECT_EQ(phases, std::vector<std::string>(run.view.taskNames.end() - 3, run.view.taskNames.end()));
}

// Only the last eight texts are compared: two from pass one, three for the stereo file, two for
// the mono file and the closing one. A change in the number of texts per file must change both the
// list and this count.
TEST_F(ExtractJob, StepTextsNameEachFileAndOutput)
{
    const std::string stereo = Add("take.wav", MakeWav(2, 16, 8000, {1, 2}));
    const std::string mono = Add("m.wav", MakeWav(1, 16, 8000, {1}));
    run.Run(source);
    const std::vector<std::string> steps = {
        "Getting " + stereo + " Infos",
        "Getting " + mono + " Infos",
        "Loading " + stereo,
        "Saving Left Audio Part To " + Out("take_L.WAV"),
        "Saving Right Audio Part To " + Out("take_R.WAV"),
        "Loading " + mono,
        "Saving Mono Audio To " + Out("m_M.WAV"),
        "Done",
    };
    EXPECT_EQ(steps, std::vector<std::string>(run.view.stepNames.end() - 8, run.view.stepNames.end()));
}

// The desktop program's log box and log file show what the job logs: a name's control
// characters show there, and in every step text, as '?'.
TEST_F(ExtractJob, ControlCharactersInNamesShowAsQuestionMarks)
{
    const std::string crafted = Add("a\x1b[2J\r\nb.wav", MakeWav(2, 16, 8000, {1, 2}));
    const std::string shown = In("a?[2J??b.wav");
    const std::string size = std::to_string(fs::file_size(crafted));
    const std::vector<std::string> lines = run.Run(source);
    const std::vector<std::string> logged = {kIndent + shown + " = " + size + " Bytes",
                                             kIndent + "-> Total = " + size + " Bytes", kIndent + "Processed " + shown};
    EXPECT_EQ(logged, std::vector<std::string>(lines.begin() + 1, lines.begin() + 4));
    const std::vector<std::string> steps = {"Getting " + shown + " Infos", "Loading " + shown,
                                            "Saving Left Audio Part To " + Out("a?[2J??b_L.WAV"),
                                            "Saving Right Audio Part To " + Out("a?[2J??b_R.WAV"), "Done"};
    EXPECT_EQ(steps, std::vector<std::string>(run.view.stepNames.end() - 5, run.view.stepNames.end()));
    EXPECT_TRUE(fs::exists(Out("a\x1b[2J\r\nb_L.WAV")));   // the file keeps its name
}

// Numbers are padded to the width of the channel count: 3 channels give _1 to _3, while 12 give
// _01 to _12, so that the names sort in channel order.
TEST_F(ExtractJob, MoreThanTwoChannelsGoToNumberedFiles)
{
    struct SCase
    {
        int channels;
        std::vector<std::string> names;
    };
    const SCase cases[] = {
        {3, {"_1", "_2", "_3"}},
        {12, {"_01", "_02", "_03", "_04", "_05", "_06", "_07", "_08", "_09", "_10", "_11", "_12"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.channels);
        const std::string title = std::to_string(c.channels) + "ch";
        std::vector<int> frames;
        // Each sample tells its channel and frame: the third channel holds 300 and 301. A swapped
        // channel or a shifted frame therefore shows as a wrong number.
        for (int frame = 0; frame < 2; ++frame)
            for (int channel = 0; channel < c.channels; ++channel)
                frames.push_back(100 * (channel + 1) + frame);
        // Without this the previous case's file would be split again and its step texts would mix
        // with this one's.
        source.paths.clear();
        const std::string path = Add(title + ".wav", MakeWav(c.channels, 16, 8000, frames));
        SExtractRun one;
        const std::vector<std::string> log = one.Run(source);
        // The log ends with the Processed line, the end stamp and an empty line, hence the third
        // from the end.
        EXPECT_EQ(kIndent + "Processed " + path, log[log.size() - 3]);
        std::vector<std::string> steps;
        for (int channel = 0; channel < c.channels; ++channel) {
            const std::string out = Out(title + c.names[size_t(channel)] + ".WAV");
            steps.push_back("Saving Channel " + std::to_string(channel + 1) + " Audio Part To " + out);
            uint32_t rate = 0;
            EXPECT_EQ((std::vector<int>{100 * (channel + 1), 100 * (channel + 1) + 1}),
                      MonoSamples(ReadFileBytes(out), rate));
        }
        steps.push_back("Done");
        EXPECT_EQ(steps, std::vector<std::string>(one.view.stepNames.end() - c.channels - 1, one.view.stepNames.end()));
    }
}

TEST_F(ExtractJob, AbortInPassOneLogsTheTotalSoFarAndWritesNothing)
{
    const std::string a = Add("a.wav", MakeWav(1, 16, 8000, {1, 2, 3}));
    const std::string b = Add("b.wav", MakeWav(1, 16, 8000, {1}));
    Add("c.wav", MakeWav(1, 16, 8000, {1}));
    // Calls are counted from 0 across both passes. With three files, calls 0 to 2 belong to pass
    // one, so call 1 is the request for b.
    source.onGet = [&](int call) {
        if (call == 1)
            run.runner.AbortRequested = 1;   // pressed while b's size is being read
    };
    // The file in hand is still sized and counted; c, which comes after the abort, appears neither
    // in a size line nor in the total.
    const std::vector<std::string> expected = {
        "Extraction(s) Started at STAMP",
        SizeLine(a),
        SizeLine(b),
        kIndent + "-> Total = " + std::to_string(fs::file_size(a) + fs::file_size(b)) + " Bytes",
        "*** Extraction(s) Aborted at STAMP",
        "",
    };
    EXPECT_EQ(expected, run.Run(source));
    EXPECT_TRUE(fs::is_empty(folder.File("out")));
    // An aborted run keeps the name of the phase it was in; the finished form, "Extracted", must
    // not be shown.
    EXPECT_EQ("Extracting Left && Right Audio Channels", run.view.taskName);
    EXPECT_EQ(std::vector<EExtractEvent>{EExtractEvent::Aborted}, source.events);
}

TEST_F(ExtractJob, AbortInPassTwoFinishesTheFileInHandAndKeepsItsOutputs)
{
    const std::string a = Add("a.wav", MakeWav(1, 16, 8000, {1, 2, 3}));
    const std::string b = Add("b.wav", MakeWav(1, 16, 8000, {1}));
    // With two files, calls 0 and 1 are pass one, so call 2 is the request for a in pass two.
    source.onGet = [&](int call) {
        if (call == 2)
            run.runner.AbortRequested = 1;   // pressed while a is being split
    };
    // The abort is acted on between files: a gets its Processed line and keeps its output, and b
    // is not begun.
    const std::vector<std::string> expected = {
        "Extraction(s) Started at STAMP",
        SizeLine(a),
        SizeLine(b),
        kIndent + "-> Total = " + std::to_string(fs::file_size(a) + fs::file_size(b)) + " Bytes",
        kIndent + "Processed " + a,
        "*** Extraction(s) Aborted at STAMP",
        "",
    };
    EXPECT_EQ(expected, run.Run(source));
    EXPECT_TRUE(fs::exists(Out("a_M.WAV")));
    EXPECT_FALSE(fs::exists(Out("b_M.WAV")));
}

// No file is left to skip here, yet the request must still decide the closing line: a run that did
// all its work ends as aborted if the abort came while the last file was being split.
TEST_F(ExtractJob, AbortDuringTheLastFileStillEndsAborted)
{
    const std::string a = Add("a.wav", MakeWav(1, 16, 8000, {1}));
    source.onGet = [&](int call) {
        // With a single file, call 0 is pass one and call 1 is pass two.
        if (call == 1)
            run.runner.AbortRequested = 1;
    };
    const auto lines = run.Run(source);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(kIndent + "Processed " + a, lines[lines.size() - 3]);
    EXPECT_EQ("*** Extraction(s) Aborted at STAMP", lines[lines.size() - 2]);
    EXPECT_TRUE(fs::exists(Out("a_M.WAV")));
}

// Where the outputs go for each kind of destination text.
TEST_F(ExtractJob, DestinationTexts)
{
    Add("t.wav", MakeWav(1, 16, 8000, {7}));
    // The last two cases depend on the current folder, which belongs to the whole process. It is
    // put back at the end; the checks in between are EXPECTs, which do not leave the test, so the
    // restoring line is reached even when one of them fails. An ASSERT here would leave later
    // tests in the wrong folder.
    const std::string cwd = fs::current_path();
    fs::create_directories(folder.File("cwd"));
    fs::current_path(folder.File("cwd"));
    const struct
    {
        std::string dest, output;
    } cases[] = {
        {folder.File("out/"), folder.File("out/t_M.WAV")},
        // an existing folder without its trailing separator still receives the outputs
        {folder.File("out"), folder.File("out/t_M.WAV")},
        // any other text has its last component replaced
        {folder.File("out/prefix"), folder.File("out/t_M.WAV")},
        {folder.File("nothing"), folder.File("t_M.WAV")},
        // no separator at all: the current folder
        {"", folder.File("cwd/t_M.WAV")},
        {"plain", folder.File("cwd/t_M.WAV")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dest);
        source.dest = c.dest;
        SExtractRun one;
        one.Run(source);
        EXPECT_TRUE(fs::exists(c.output));
        // The first three cases expect the same path, so an output left behind would let the next
        // case pass without writing anything.
        fs::remove(c.output);
    }
    fs::current_path(cwd);
}

TEST_F(ExtractJob, AnOutputNeverOverwritesASourceOfTheBatch)
{
    const std::string song = Add("song.wav", MakeWav(2, 16, 8000, {1, 2, 3, 4}));
    // This name is exactly the left output of song.wav when the destination is the source folder.
    const std::string other = Add("song_L.WAV", MakeWav(1, 16, 8000, {9, 9}));
    const std::string linked = Add("linked.wav", MakeWav(1, 16, 8000, {5}));
    // The path differs from the source's although the file is the same, so comparing path texts
    // would miss it; the job has to recognise the file itself.
    fs::create_hard_link(linked, Out("song_R.WAV"));   // the same file under the output's name
    source.dest = folder.File("in/");
    const std::string otherBytes = ReadFileBytes(other);
    const std::string linkedBytes = ReadFileBytes(linked);

    const auto lines = run.Run(source);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(kIndent + "Error When Trying To Save " + other, lines[5]);
    EXPECT_EQ(kIndent + "Processed " + song, lines[6]);
    EXPECT_EQ(otherBytes, ReadFileBytes(other));

    source.dest = folder.File("out/");
    // Now the right output would land on the hard link. Only that one is refused: the left output
    // is still written.
    source.paths = {song, linked};
    SExtractRun second;
    const auto again = second.Run(source);
    EXPECT_NE(std::find(again.begin(), again.end(), kIndent + "Error When Trying To Save " + Out("song_R.WAV")),
              again.end());
    EXPECT_EQ(linkedBytes, ReadFileBytes(linked));
    EXPECT_TRUE(fs::exists(Out("song_L.WAV")));
}

// Before a run a front can tell which files would replace outputs of an earlier one.
TEST_F(ExtractJob, FindOutputClashesByOutputNames)
{
    fs::create_directories(In("b"));
    const std::string stereo = Add("x.wav", MakeWav(2, 16, 8000, {1, 2}));
    const std::string stereoElsewhere = Add("b/x.wav", MakeWav(2, 16, 8000, {1, 2}));
    const std::string stereoUpper = Add("x.WAV", MakeWav(2, 16, 8000, {1, 2}));
    const std::string mono = Add("b/x.Wav", MakeWav(1, 16, 8000, {1}));
    const std::string three = Add("x.3.wav", MakeWav(3, 16, 8000, {1, 2, 3}));
    const std::string other = Add("y.wav", MakeWav(2, 16, 8000, {1, 2}));
    const std::string junk = Add("b/y.wav", "no WAV file");
    const struct
    {
        std::vector<std::string> sources;
        std::vector<int> clashes;
    } cases[] = {
        {{stereo, stereoElsewhere}, {-1, 0}},
        {{stereo, stereoUpper, stereoElsewhere}, {-1, 0, 0}},
        // other channel counts give other names; a file that cannot be read gives none
        {{stereo, mono, other, junk}, {-1, -1, -1, -1}},
        {{mono, stereo, In("b/x.Wav")}, {-1, -1, 0}},
        {{three, other}, {-1, -1}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sources.size());
        EXPECT_EQ(c.clashes, FindOutputClashes(c.sources));
    }
    // Ten channels is the smallest count that needs two digits, and then the first nine are padded
    // too.
    EXPECT_EQ((std::vector<std::string>{"t_01.WAV", "t_02.WAV", "t_03.WAV", "t_04.WAV", "t_05.WAV", "t_06.WAV",
                                        "t_07.WAV", "t_08.WAV", "t_09.WAV", "t_10.WAV"}),
              GetExtractOutputNames("t", 10));
}

// Counts past 4 GiB are 64-bit and printed unsigned; a sparse file costs no disk space.
TEST_F(ExtractJob, ByteCountsPastFourGibibytes)
{
    // 5 GiB of zeros, no WAV file: the counts are what this is about (a real one would be
    // split, which writes its 5 GiB of outputs).
    const std::string big = In("big.wav");
    WriteFileBytes(big, "");
    // Five times 2 to the 30th. A count cut to 32 bits would read 1073741824 instead.
    fs::resize_file(big, 5368709120ull);
    source.paths.push_back(big);
    const std::string small = Add("small.wav", MakeWav(1, 16, 8000, {1}));
    // A path listed twice is sized and counted twice, which is why the total below has twice the 5
    // GiB.
    source.paths.push_back(big);
    const uint64_t total = 2 * 5368709120ull + fs::file_size(small);

    const auto lines = run.Run(source);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(kIndent + big + " = 5368709120 Bytes", lines[1]);
    EXPECT_EQ(kIndent + "-> Total = " + std::to_string(total) + " Bytes", lines[4]);
    // The bar runs from 0, so its maximum is one less than the byte total. A double holds whole
    // numbers of this size exactly.
    EXPECT_EQ(static_cast<double>(total - 1), run.runner.ProgressMax);
    EXPECT_EQ(kIndent + "Error When Trying To Load " + big, lines[5]);
}

// With a total of 0 bytes, a percentage or a remaining time worked out as a plain quotient would
// be 0 divided by 0, which prints as nan. The run must show 100.00 % and readable times instead.
TEST_F(ExtractJob, OneEmptyFileShowsNoNonsense)
{
    const std::string empty = Add("empty.wav", "");
    const std::vector<std::string> expected = {
        "Extraction(s) Started at STAMP", kIndent + empty + " = 0 Bytes",
        kIndent + "-> Total = 0 Bytes",   kIndent + "Error When Trying To Load " + empty,
        "Extraction(s) Ended at STAMP",   "",
    };
    EXPECT_EQ(expected, run.Run(source));
    EXPECT_EQ("100.00 %", run.runner.PercentText());
    const STimeTexts times = run.view.times;
    for (const std::string& text : {times.remaining, times.total, times.elapsed})
        EXPECT_EQ(std::string::npos, text.find("nan")) << text;
    EXPECT_NE(std::string::npos, times.elapsed.find("Elapsed Time :"));
}

// The separator is added only when the text names an existing folder, and it is not doubled. A
// missing path, an empty text and the path of a regular file come back unchanged, which leaves
// their last component to be replaced when output names are built.
TEST(ExtractHelpers, NormaliseDestFolder)
{
    CTempFolder folder;
    EXPECT_EQ(folder.Path() + "/", NormaliseDestFolder(folder.Path()));
    EXPECT_EQ(folder.Path() + "/", NormaliseDestFolder(folder.Path() + "/"));
    EXPECT_EQ(folder.File("none"), NormaliseDestFolder(folder.File("none")));
    EXPECT_EQ("", NormaliseDestFolder(""));
    WriteFileBytes(folder.File("f"), "12345");
    EXPECT_EQ(folder.File("f"), NormaliseDestFolder(folder.File("f")));
}

}   // namespace

namespace {

// A view that does something on the front's thread when a step text shows, while the
// worker waits for that call.
struct SStepHookView : CFakeTaskView
{
    std::function<void(const std::string&)> onStep;
    // The hooks rely on this: if the worker ran on after handing over a step text, it could have
    // read the file before the hook paused the run or cut the source.
    bool WaitsForEveryCall() const override { return true; }
    void ShowStepName(const std::string& text) override
    {
        // The text is recorded before the hook runs, and the hook is optional.
        CFakeTaskView::ShowStepName(text);
        if (onStep)
            onStep(text);
    }
};

// Values climb from -1000 to 999 and start again: index 0 gives -1000, index 1999 gives 999 and
// index 2000 gives -1000. The count is in samples, so a stereo file needs twice its number of
// frames.
std::vector<int> Ramp(size_t count)
{
    std::vector<int> samples(count);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int>(i % 2000) - 1000;
    return samples;
}

// Directory iteration has no fixed order, hence the sort. Everything in the folder is listed, so
// comparing the whole result also shows up a temporary file left beside the outputs.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Pause pressed while a file is split holds the worker at its next block, before any of
// that file's outputs stands under its name; the bar has moved into the file by then.
TEST_F(ExtractJob, PauseTakesHoldWithinAFileAndTheProgressMovesThrough)
{
    // five blocks of stereo 16-bit frames, the last one short
    const size_t frames = CSourceSplit::kBlockBytes / 4 * 5 - 1000;
    const std::string big = Add("big.wav", MakeWav(2, 16, 44100, Ramp(2 * frames)));
    SStepHookView view;
    CTaskRunner runner;
    uint64_t passesAtOpen = 0;
    view.onStep = [&](const std::string& text) {
        if (text == "Saving Right Audio Part To " + Out("big_R.WAV")) {   // the last output opened
            // The count is taken while the worker waits for this call, so the passes counted from
            // here on belong to the splitting of the frames and not to the steps before it.
            passesAtOpen = runner.GetPauseGate().GetPassCount();
            runner.OnPause();
        }
    };
    runner.SetTaskProc(ExtractChannelsTask, static_cast<CExtractSource*>(&source));
    runner.CloseWhenDone = 0;
    ASSERT_TRUE(runner.Start(&view));
    // A hold count of 1 means that the worker has really stopped at the gate, not just that a
    // pause was asked for. Only then are the folder and the progress steady enough to check.
    ASSERT_TRUE(ServeUntil(runner, [&] { return runner.GetPauseGate().GetHoldCount() == 1; }));
    EXPECT_EQ(TaskPaused, runner.GetState());
    EXPECT_FALSE(fs::exists(Out("big_L.WAV")));
    EXPECT_FALSE(fs::exists(Out("big_R.WAV")));
    EXPECT_GT(runner.ProgressPos.Get(), 0.0);
    // The position is in bytes of the batch, here one file. A block is about a fifth of that file,
    // so less than half means fewer than three blocks' worth.
    EXPECT_LT(runner.ProgressPos.Get(), static_cast<double>(fs::file_size(big)) / 2);

    runner.OnContinue();
    // The view's calls must go on being served after the continue, since the worker waits for each
    // of them; OnDestroy comes only once the runner can close.
    ASSERT_TRUE(ServeUntil(runner, [&] { return runner.CanClose(); }));
    runner.OnDestroy();
    // a checkpoint after each block
    EXPECT_GE(runner.GetPauseGate().GetPassCount() - passesAtOpen, 5u);
    uint32_t rate = 0;
    EXPECT_EQ(frames, MonoSamples(ReadFileBytes(Out("big_R.WAV")), rate).size());
    EXPECT_EQ((std::vector<std::string>{"big_L.WAV", "big_R.WAV"}), FolderNames(folder.File("out")));
}

// A source that turns out shorter than its data chunk while it is read: the load error,
// none of its outputs, and what stood under their names before stays.
TEST_F(ExtractJob, ASourceThatEndsEarlyLeavesNoOutput)
{
    const std::string big = Add("big.wav", MakeWav(2, 16, 44100, Ramp(2 * 200000)));
    const std::string next = Add("next.wav", MakeWav(1, 16, 8000, {1, 2}));
    // Only the left name is taken beforehand. Afterwards the old bytes must still be there and
    // big_R.WAV must not exist, so an output may take its name only after its samples have been
    // read in full.
    WriteFileBytes(Out("big_L.WAV"), "an older output");
    SStepHookView view;
    view.onStep = [&](const std::string& text) {
        // The text for the last output comes after the header has been read, so the job already
        // expects 800000 bytes of samples when the file shrinks to 100000.
        if (text == "Saving Right Audio Part To " + Out("big_R.WAV"))
            fs::resize_file(big, 100000);   // cut while the worker waits to read its frames
    };
    CTaskRunner runner;
    runner.Log().SetTimeStampSource([] { return std::string("STAMP"); });
    runner.SetTaskProc(ExtractChannelsTask, static_cast<CExtractSource*>(&source));
    runner.CloseWhenDone = 0;
    runner.RunModal(&view, [] { return true; });
    const std::string log = runner.GetLogText();
    EXPECT_NE(std::string::npos, log.find(kIndent + "Error When Trying To Load " + big + "\r\n"));
    // A source that fails while being read gets no Processed line, unlike one whose outputs could
    // not be saved.
    EXPECT_EQ(std::string::npos, log.find("Processed " + big));
    EXPECT_NE(std::string::npos, log.find(kIndent + "Processed " + next + "\r\n"));
    EXPECT_EQ((std::vector<std::string>{"big_L.WAV", "next_M.WAV"}), FolderNames(folder.File("out")));
    EXPECT_EQ("an older output", ReadFileBytes(Out("big_L.WAV")));
    EXPECT_EQ((std::vector<EExtractEvent>{EExtractEvent::LoadFailed}), source.events);
}

// A destination the system cannot test fails the whole run, for the desktop program too:
// its log says so and nothing is written anywhere.
TEST_F(ExtractJob, DestinationThatCannotBeTestedWritesNothing)
{
    const std::string mono = Add("t.wav", MakeWav(1, 16, 8000, {7}));
    // The path leads through a regular file, which the system reports as ENOTDIR rather than as a
    // missing folder.
    source.dest = mono + "/sub/";
    // There are no size lines and no total: the destination is tested before pass one, so a bad
    // one costs no reading of the sources.
    const std::vector<std::string> expected = {"Extraction(s) Started at STAMP",
                                               kIndent + "Error When Trying To Save " + source.dest,
                                               "Extraction(s) Ended at STAMP", ""};
    EXPECT_EQ(expected, run.Run(source));
    EXPECT_EQ((std::vector<EExtractEvent>{EExtractEvent::SaveFailed}), source.events);
    EXPECT_EQ(ENOTDIR, TestDestFolder(source.dest));
    EXPECT_EQ(0, TestDestFolder(Out("missing/")));   // a missing folder is no such failure
    EXPECT_EQ((std::vector<std::string>{"t.wav"}), FolderNames(folder.File("in")));
}

// Writes that fail part way (a full disk; here the file size limit) fail that output's
// save; nothing is left under its name or beside it, and the batch goes on.
TEST_F(ExtractJob, AWriteThatFailsPartWayLeavesNothing)
{
    // The sources are written before the limit is lowered, because this one, at about 400 KB,
    // would itself go past it. Each of its outputs holds 100000 samples of 2 bytes, twice the
    // limit, while the small file's output fits.
    const std::string big = Add("big.wav", MakeWav(2, 16, 44100, Ramp(2 * 100000)));
    const std::string small = Add("small.wav", MakeWav(1, 16, 8000, {1, 2}));
    WriteFileBytes(Out("big_R.WAV"), "an older output");
    struct rlimit old
    {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    // Copying the old values keeps the hard limit as it was. Only the soft limit is lowered, which
    // an ordinary process may raise again afterwards.
    struct rlimit limit = old;
    limit.rlim_cur = 100000;   // each output needs 200 KB
    // By default this signal ends the process when a write goes past the limit. When it is
    // ignored, the write fails with an error that the job can report.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    const auto lines = run.Run(source);
    // The limit goes back before the signal's handler does, so at no moment is a low limit paired
    // with the default action. Both are restored before the checks, so a failed ASSERT cannot
    // leave them changed.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    const std::vector<std::string> tail = {
        kIndent + "Error When Trying To Save " + Out("big_L.WAV"),
        kIndent + "Error When Trying To Save " + Out("big_R.WAV"),
        kIndent + "Processed " + big,
        kIndent + "Processed " + small,
    };
    ASSERT_GE(lines.size(), 7u);
    // The last two lines, the end stamp and the empty one, are left out, which leaves the four
    // lines of pass two.
    EXPECT_EQ(tail, std::vector<std::string>(lines.end() - 6, lines.end() - 2));
    // big_R.WAV is the older file, still in place; big_L.WAV had no predecessor and so must be
    // absent.
    EXPECT_EQ((std::vector<std::string>{"big_R.WAV", "small_M.WAV"}), FolderNames(folder.File("out")));
    EXPECT_EQ("an older output", ReadFileBytes(Out("big_R.WAV")));
}

}   // namespace
