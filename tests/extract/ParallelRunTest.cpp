// Several sources split at once: the same outputs, log, failures and reports as one at a
// time, told in source order; an abort finishes the files in hand.
#include "ExtractTestKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> FolderBytes(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = ReadFileBytes(entry.path().string());
    return files;
}

std::vector<int> Ramp(size_t count, int step)
{
    std::vector<int> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int>((i * size_t(step)) % 60000) - 30000;
    return samples;
}

// What a run gave: its outputs' bytes, its log, and what the front was told.
struct SOutcome
{
    std::map<std::string, std::string> files;
    std::vector<std::string> log;
    std::vector<std::string> told;
    std::vector<EExtractEvent> events;
    std::vector<std::string> reports;   // path, status, reason and outputs of each
};

class ParallelRun : public ::testing::Test
{
protected:
    CTempFolder folder;
    CListSource source;

    void SetUp() override
    {
        fs::create_directories(folder.File("in/b"));
        source.dest = folder.File("out/");
        // Long and short files, so that later ones end first; a clash, failures, a tree.
        const struct
        {
            const char* name;
            int channels, bits;
            size_t frames;
        } files[] = {
            {"long.wav", 2, 16, 300000}, {"a.wav", 1, 8, 5},     {"six.wav", 6, 24, 20000}, {"b/a.wav", 1, 16, 7},
            {"mid.wav", 3, 16, 90000},   {"c.wav", 2, 32, 1000}, {"d.wav", 2, 16, 1},       {"e.wav", 1, 16, 40000},
        };
        int step = 1;
        for (const auto& f : files) {
            WriteFileBytes(folder.File("in/" + std::string(f.name)),
                           MakeWav(f.channels, f.bits, 8000, Ramp(f.frames * size_t(f.channels), step += 7)));
            source.paths.push_back(folder.File("in/" + std::string(f.name)));
        }
        WriteFileBytes(folder.File("in/junk.wav"), "no WAV file");
        source.paths.insert(source.paths.begin() + 3, folder.File("in/junk.wav"));
        source.subfolders = {"", "", "", "", "", "tree/", ""};
        source.options.dither = true;
        source.options.depth = EOutputDepth::Pcm24;
    }

    SOutcome Run(unsigned jobs)
    {
        fs::remove_all(folder.File("out"));
        fs::create_directories(folder.File("out"));
        source.options.jobs = jobs;
        source.told.clear();
        source.events.clear();
        source.reports.clear();
        SExtractRun run;
        SOutcome outcome;
        outcome.log = run.Run(source);
        outcome.files = FolderBytes(folder.File("out"));
        outcome.told = source.told;
        outcome.events = source.events;
        for (const SFileReport& report : source.reports) {
            std::string text = report.path + " " + std::to_string(int(report.status)) + " " + report.reason;
            for (const SOutputReport& output : report.outputs)
                text += " " + output.path + ":" + std::to_string(output.channel) + ":" + std::to_string(output.bytes);
            outcome.reports.push_back(text);
        }
        return outcome;
    }
};

TEST_F(ParallelRun, GivesWhatOneJobGives)
{
    const SOutcome one = Run(1);
    ASSERT_EQ(17u, one.files.size());
    EXPECT_EQ(std::vector<EExtractEvent>{EExtractEvent::LoadFailed},
              std::vector<EExtractEvent>(one.events.begin(), one.events.begin() + 1));
    for (const unsigned jobs : {2u, 4u, 16u}) {
        SCOPED_TRACE(jobs);
        const SOutcome many = Run(jobs);
        EXPECT_EQ(one.log, many.log);
        EXPECT_EQ(one.told, many.told);
        EXPECT_EQ(one.events, many.events);
        EXPECT_EQ(one.reports, many.reports);
        EXPECT_TRUE(one.files == many.files) << "the outputs differ";
    }
}

// An abort while the first files are in hand: they finish and are told, in order; the
// rest are never opened, and no temporary file stays.
TEST_F(ParallelRun, AnAbortFinishesTheFilesInHand)
{
    SExtractRun run;
    source.options.jobs = 3;
    const int passOne = int(source.paths.size());
    source.onGet = [&](int call) {
        if (call == passOne + 1)
            run.runner.AbortRequested = 1;   // as the second file is handed out
    };
    fs::create_directories(folder.File("out"));
    const std::vector<std::string> log = run.Run(source);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ("*** Extraction(s) Aborted at STAMP", log[log.size() - 2]);
    const std::vector<std::string> told(log.begin() + 1 + passOne + 1, log.end() - 2);
    ASSERT_LE(told.size(), 2u);
    const std::vector<std::string> expected = {"        Processed " + source.paths[0],
                                               "        Processed " + source.paths[1]};
    EXPECT_EQ(std::vector<std::string>(expected.begin(), expected.begin() + told.size()), told);
    for (const auto& entry : fs::directory_iterator(folder.File("out")))
        EXPECT_NE('.', entry.path().filename().string()[0]) << entry.path();
    EXPECT_EQ(told.empty() ? 0u : told.size() == 1 ? 2u : 3u, FolderBytes(folder.File("out")).size());
    EXPECT_EQ(EExtractEvent::Aborted, source.events.back());
}

}   // namespace
