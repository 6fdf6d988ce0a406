// The job on archive runs: outputs in subfolders, chosen channels, a report for every
// source, runs that skip what is done and dry runs that write nothing.
#include "ExtractTestKit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the extraction job on WAV files made in a temporary folder and checks four views of the
// result against each other: the log lines, the reports, notes and events gathered in the source
// object, and the files on disk. The fixture's source carries both the job's input and what the
// job tells back, so a test that runs twice on it has to clear what the first run left. Each run
// gets a fresh SExtractRun, which leaves the disk and that source as the only links between two
// runs. The last test interrupts a run in a forked child and compares the completed tree with an
// undisturbed run's.
const std::string kIndent = "        ";

// Paths are relative to root and folders end in "/", so an empty or unexpected folder shows up in
// a comparison as well. Directory iteration has no fixed order, hence the sort; a folder comes
// just before its contents, as "day1/" is a prefix of "day1/x_L.WAV".
std::vector<std::string> TreeOf(const std::string& root)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        names.push_back(fs::relative(entry.path(), root).string() + (entry.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

class ArchiveRun : public ::testing::Test
{
protected:
    CTempFolder folder;
    // Its paths, subfolders and rowChannels are matched by index. Add() extends all three
    // together, while tests that need default settings may push to paths alone, after their last
    // Add().
    CListSource source;

    void SetUp() override
    {
        fs::create_directories(folder.File("in/a"));
        fs::create_directories(folder.File("in/b"));
        fs::create_directories(folder.File("out"));
        source.dest = folder.File("out/");
    }
    // Sample values tell channel and frame apart: 100 * channel + frame with channels counted from
    // 0, so the second channel of a file holds 100, 101, 102. The numbers in chosen count from 1,
    // and an empty list leaves the choice open, so that all channels are split.
    std::string Add(const std::string& name, int channels, const std::string& subfolder = {},
                    const std::vector<uint32_t>& chosen = {})
    {
        std::vector<int> samples;
        for (int frame = 0; frame < 3; ++frame)
            for (int channel = 0; channel < channels; ++channel)
                samples.push_back(100 * channel + frame);
        WriteFileBytes(folder.File("in/" + name), MakeWav(channels, 16, 8000, samples));
        source.paths.push_back(folder.File("in/" + name));
        source.subfolders.push_back(subfolder);
        source.rowChannels.push_back(chosen);
        return folder.File("in/" + name);
    }
    std::string Out(const std::string& name) const { return folder.File("out/" + name); }
    // Returns only the log lines about the work on the sources. It cuts one line, one line per
    // source and one more from the front, and two from the end: with four sources, six and two.
    // The log therefore needs at least paths.size() + 4 lines, so a dry run, whose log is empty,
    // can't go through here.
    std::vector<std::string> Run()
    {
        SExtractRun run;
        std::vector<std::string> lines = run.Run(source);
        return std::vector<std::string>(lines.begin() + 1 + source.paths.size() + 1, lines.end() - 2);
    }
};

// Subfolders keep one title apart and are made as needed; an unchosen channel gets no
// output but the others keep their names; a chosen channel the file lacks is a note, and
// a file with none of its chosen channels fails.
TEST_F(ArchiveRun, TreesAndChosenChannels)
{
    const std::string ax = Add("a/x.wav", 2, "day1/");
    const std::string bx = Add("b/x.wav", 2, "day2/deep/");
    // Channel 2 exists and 5 does not, so this source still succeeds with one output; the next one
    // has no chosen channel in range and fails.
    const std::string m = Add("m.wav", 2, "", {2, 5});
    const std::string six = Add("six.wav", 6, "", {7, 8});
    // A source without any usable channel still gets its "Processed" line after the error, so that
    // line alone does not mean success.
    const std::vector<std::string> log = {
        kIndent + "Processed " + ax,  kIndent + "Processed " + bx,
        kIndent + "Processed " + m,   kIndent + "None Of The Chosen Channels In " + six,
        kIndent + "Processed " + six,
    };
    EXPECT_EQ(log, Run());
    EXPECT_EQ((std::vector<std::string>{"day1/", "day1/x_L.WAV", "day1/x_R.WAV", "day2/", "day2/deep/",
                                        "day2/deep/x_L.WAV", "day2/deep/x_R.WAV", "m_R.WAV"}),
              TreeOf(folder.File("out")));
    uint32_t rate = 0;
    EXPECT_EQ((std::vector<int>{100, 101, 102}), MonoSamples(ReadFileBytes(Out("m_R.WAV")), rate));
    EXPECT_EQ((std::vector<std::string>{"note " + m + ": channel 5 left out: it has 2 channels",
                                        "failed " + six + ": none of the chosen channels (7, 8): it has 6 channels"}),
              source.told);
    EXPECT_EQ(std::vector<EExtractEvent>{EExtractEvent::Unsupported}, source.events);

    ASSERT_EQ(4u, source.reports.size());
    const SFileReport& report = source.reports[2];
    EXPECT_EQ(m, report.path);
    EXPECT_EQ(EFileStatus::Split, report.status);
    ASSERT_EQ(1u, report.outputs.size());
    EXPECT_EQ(Out("m_R.WAV"), report.outputs[0].path);
    EXPECT_EQ(2u, report.outputs[0].channel);
    EXPECT_EQ(3u, report.outputs[0].frames);
    EXPECT_EQ(fs::file_size(Out("m_R.WAV")), report.outputs[0].bytes);
    // Only channels the file has but nobody chose are listed here; the missing channel 5 appears
    // in the note instead.
    EXPECT_EQ(std::vector<uint32_t>{1}, report.leftOut);
    EXPECT_EQ(Out("day2/deep/x_R.WAV"), source.reports[1].outputs[1].path);
    EXPECT_EQ(EFileStatus::Failed, source.reports[3].status);
    EXPECT_EQ("none of the chosen channels (7, 8): it has 6 channels", source.reports[3].reason);
}

// A rerun skips the sources whose outputs all stand, without touching them; one output
// gone splits its source again whole; a clash still fails.
TEST_F(ArchiveRun, SkipExistingSkipsWhatIsDoneAndSplitsTheRestWhole)
{
    const std::string a = Add("a/x.wav", 2);
    const std::string b = Add("b/x.wav", 2);   // clashes with a
    const std::string m = Add("m.wav", 2);
    const std::string gone = folder.File("in/gone.wav");
    // No file is written at this path, so both runs meet a source that can't be loaded.
    source.paths.push_back(gone);
    Run();
    source.options.skipExisting = true;
    // Reports add up across runs; without this the second run's would start at index 4.
    source.reports.clear();
    struct stat before;
    // A rewritten output would hold the same bytes, so the test compares inode numbers: a new file
    // put in its place would normally have another one.
    ASSERT_EQ(0, stat(Out("x_L.WAV").c_str(), &before));
    // m_R.WAV stays, so m has one of its two outputs and must not count as done.
    fs::remove(Out("m_L.WAV"));
    // The outputs b would write exist too, but they belong to a. It must fail as a clash and not
    // be skipped, which means that a skipped source still claims its output names.
    const std::vector<std::string> log = {
        kIndent + "Skipped " + a + ": its outputs exist",
        kIndent + "Error When Trying To Save " + Out("x_L.WAV"),
        kIndent + "Error When Trying To Save " + Out("x_R.WAV"),
        kIndent + "Processed " + b,
        kIndent + "Processed " + m,
        kIndent + "Error When Trying To Load " + gone,
    };
    EXPECT_EQ(log, Run());
    struct stat after;
    ASSERT_EQ(0, stat(Out("x_L.WAV").c_str(), &after));
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_TRUE(fs::exists(Out("m_L.WAV")));
    ASSERT_EQ(4u, source.reports.size());
    EXPECT_EQ(EFileStatus::Skipped, source.reports[0].status);
    EXPECT_EQ(2u, source.reports[0].outputs.size());
    EXPECT_EQ(EFileStatus::Failed, source.reports[1].status);
    EXPECT_EQ("its outputs would replace those of " + a + ", split earlier in this run", source.reports[1].reason);
    EXPECT_EQ(EFileStatus::Split, source.reports[2].status);
    EXPECT_EQ(EFileStatus::Failed, source.reports[3].status);
}

// A dry run writes nothing (no output, no folder, no log line) and tells the plan: the
// outputs each source would write, and the failures its headers already show.
TEST_F(ArchiveRun, DryRunTellsThePlanAndWritesNothing)
{
    const std::string a = Add("a/x.wav", 2, "day1/");
    // Differs from the first subfolder in case alone, and the clash is still expected: output
    // names are compared without regard to case.
    const std::string b = Add("b/x.wav", 2, "DAY1/");
    const std::string m = Add("m.wav", 1);
    WriteFileBytes(folder.File("in/junk.wav"), "no WAV file");
    source.paths.push_back(folder.File("in/junk.wav"));
    source.options.dryRun = true;
    // Run directly and not through the fixture's Run(), which would cut lines from a log that has
    // none.
    SExtractRun run;
    run.Run(source);
    EXPECT_EQ("", run.runner.GetLogText());
    EXPECT_TRUE(fs::is_empty(folder.File("out")));
    ASSERT_EQ(4u, source.reports.size());
    EXPECT_EQ(EFileStatus::Split, source.reports[0].status);
    ASSERT_EQ(2u, source.reports[0].outputs.size());
    EXPECT_EQ(Out("day1/x_R.WAV"), source.reports[0].outputs[1].path);
    // The plan names the output, but with nothing written its size stays 0.
    EXPECT_EQ(0u, source.reports[0].outputs[1].bytes);
    EXPECT_EQ(EFileStatus::Failed, source.reports[1].status);
    EXPECT_TRUE(source.reports[1].outputs.empty());
    EXPECT_EQ(Out("m_M.WAV"), source.reports[2].outputs.at(0).path);
    EXPECT_EQ(EFileStatus::Failed, source.reports[3].status);
    EXPECT_EQ((std::vector<EExtractEvent>{EExtractEvent::SaveFailed, EExtractEvent::LoadFailed}), source.events);
    EXPECT_EQ("failed " + b + ": its outputs would replace those of " + a + ", split earlier in this run",
              source.told.at(0));
}

}   // namespace

namespace {

// Lists names starting with a dot, directly in folder only. The error code keeps a folder that
// can't be opened from throwing; the result is then empty.
std::vector<std::string> HiddenNames(const std::string& folder)
{
    std::vector<std::string> hidden;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename().string()[0] == '.')
            hidden.push_back(entry.path().filename().string());
    return hidden;
}

// A run killed with SIGKILL while an output is written, then the same run with
// skipExisting: the sources done are skipped, the rest split, every output complete and
// the killed run's temporary files gone.
TEST_F(ArchiveRun, ARunKilledPartWayCompletesWithSkipExisting)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a child forked from a process of threads does not run under ThreadSanitizer";
#endif
    // 400000 stereo frames make about 1.6 MB per source, so that writing takes long enough for the
    // polling below to catch a temporary file.
    std::vector<int> samples(2 * 400000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int(i % 3000) - 1500;
    const std::string bytes = MakeWav(2, 16, 44100, samples);
    for (int i = 0; i < 24; ++i) {
        const std::string path = folder.File("in/f" + std::to_string(10 + i) + ".wav");
        WriteFileBytes(path, bytes);
        source.paths.push_back(path);
    }
    fs::create_directories(folder.File("reference"));
    CListSource reference = source;
    reference.dest = folder.File("reference/");
    // Runs to its end before the fork, on a copy of the source, so source itself has no reports
    // from it.
    SExtractRun().Run(reference);

    const pid_t child = fork();
    if (child == 0) {
        SExtractRun().Run(source);
        // Leaves without running the destructors and exit handlers copied from the parent, which
        // still needs its test folder.
        _exit(0);
    }
    // Killed as soon as a temporary file shows, past the first few files.
    bool seen = false;
    // Ends when the moment is caught, when the child exits by itself (waitpid then no longer
    // returns 0), or after 200000 polls, at least 20 seconds of sleeping.
    for (int guard = 0; guard < 200000 && !seen && waitpid(child, nullptr, WNOHANG) == 0; ++guard) {
        // f14 is the fifth source, so its right channel standing means f10 to f14 are done; that
        // is where the minimum of 5 skipped sources below comes from.
        seen = fs::exists(Out("f14_R.WAV")) && !HiddenNames(folder.File("out")).empty();
        if (!seen)
            usleep(100);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(seen) << "the run ended before a temporary file was seen";
    EXPECT_FALSE(fs::exists(Out("f33_R.WAV")));

    source.options.skipExisting = true;
    const std::vector<std::string> log = Run();
    ASSERT_EQ(24u, log.size());
    size_t skipped = 0;
    // Sources are handled in order, so the finished ones form an unbroken row at the start. The
    // loop below then demands "Processed" for every later source.
    while (skipped < log.size() && log[skipped].find(kIndent + "Skipped ") == 0)
        ++skipped;
    EXPECT_GE(skipped, 5u);
    for (size_t i = 0; i < log.size(); ++i)
        EXPECT_EQ(kIndent + (i < skipped ? "Skipped " : "Processed ") + source.paths[i] +
                      (i < skipped ? ": its outputs exist" : ""),
                  log[i]);
    EXPECT_TRUE(HiddenNames(folder.File("out")).empty());
    const std::vector<std::string> names = TreeOf(folder.File("out"));
    EXPECT_EQ(TreeOf(folder.File("reference")), names);
    // Compared with == inside EXPECT_TRUE so that a mismatch prints the file's name and not its
    // contents.
    for (const std::string& name : names)
        EXPECT_TRUE(ReadFileBytes(folder.File("reference/" + name)) == ReadFileBytes(Out(name))) << name;
}

}   // namespace
