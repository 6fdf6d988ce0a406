// The plan of a run's outputs as a table: each row a run (destination, sources with their
// subfolders and chosen channels), each source's entry written as one line of text.
#include "CaseFold.h"
#include "ExtractTestKit.h"
#include "OutputPlan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct SPlanSource
{
    SPlanSource(std::string p, std::string sub = {}, std::vector<uint32_t> chosen = {}) :
        path(std::move(p)), subfolder(std::move(sub)), channels(std::move(chosen))
    {}
    std::string path;   // under the test's folder
    std::string subfolder;
    std::vector<uint32_t> channels;
};

struct SPlanCase
{
    const char* what;
    std::string destination;   // under the test's folder
    std::vector<SPlanSource> sources;
    // Per source: each output's path below the folder, marked "-" not chosen, "!" clash,
    // "^" a source of the run; then "clash:N" and "missing:K" when they apply; "error"
    // for a source that could not be read.
    std::vector<std::string> entries;
};

class OutputPlanTest : public ::testing::Test
{
protected:
    CTempFolder folder;

    void SetUp() override
    {
        for (const char* sub : {"in/a", "in/b", "out"})
            fs::create_directories(folder.File(sub));
        const std::vector<std::pair<std::string, int>> files = {
            {"in/a/x.wav", 2}, {"in/b/x.wav", 2}, {"in/a/X.WAV", 2},      {"in/a/m.wav", 1},      {"in/a/six.wav", 6},
            {"in/x_L.WAV", 1}, {"in/y.wav", 2},   {"in/\xC3\x89.wav", 1}, {"in/\xC3\xA9.wav", 1},
        };
        for (const auto& [name, channels] : files)
            WriteFileBytes(folder.File(name), MakeWav(channels, 16, 8000, std::vector<int>(size_t(channels), 1)));
        WriteFileBytes(folder.File("in/junk.wav"), "no WAV file");
        fs::create_symlink(folder.File("in/y.wav"), folder.File("out/link_L.WAV"));
        WriteFileBytes(folder.File("in/link.wav"), MakeWav(2, 16, 8000, {1, 2}));
    }

    std::string Describe(const SPlannedSource& entry) const
    {
        if (!entry.loaded)
            return "error";
        std::string text;
        const std::string prefix = folder.Path() + "/";
        for (const SPlannedOutput& output : entry.outputs) {
            static const char* const kMarks[] = {"", "-", "!", "^"};
            if (!text.empty())
                text += ' ';
            text += kMarks[int(output.refusal)];
            text += output.path.substr(output.path.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : 0);
        }
        if (entry.clashWith >= 0)
            text += " clash:" + std::to_string(entry.clashWith);
        for (const uint32_t channel : entry.missing)
            text += " missing:" + std::to_string(channel);
        return text;
    }

    std::vector<std::string> Plan(const SPlanCase& c, const SExtractOptions& options = {})
    {
        COutputPlan plan(folder.File(c.destination), options);
        for (const SPlanSource& source : c.sources)
            plan.AddSource(folder.File(source.path));
        std::vector<std::string> entries;
        for (size_t i = 0; i < c.sources.size(); ++i)
            entries.push_back(Describe(
                plan.PlanFile(int(i), folder.File(c.sources[i].path), c.sources[i].subfolder, c.sources[i].channels)));
        return entries;
    }
};

const SPlanCase kPlanCases[] = {
    {"names by channel count",
     "out/",
     {{"in/a/x.wav"}, {"in/a/m.wav"}, {"in/a/six.wav"}},
     {"out/x_L.WAV out/x_R.WAV", "out/m_M.WAV",
      "out/six_1.WAV out/six_2.WAV out/six_3.WAV out/six_4.WAV out/six_5.WAV out/six_6.WAV"}},
    {"a text that names no folder keeps the classic rule", "out/prefix", {{"in/a/m.wav"}}, {"out/m_M.WAV"}},
    {"a source that cannot be read has no outputs", "out/", {{"in/junk.wav"}, {"in/gone.wav"}}, {"error", "error"}},
    // the later of two sources of one title fails, case aside; the earlier keeps its outputs
    {"one title in two folders",
     "out/",
     {{"in/a/x.wav"}, {"in/b/x.wav"}},
     {"out/x_L.WAV out/x_R.WAV", "!out/x_L.WAV !out/x_R.WAV clash:0"}},
    {"one title in two cases",
     "out/",
     {{"in/a/X.WAV"}, {"in/a/x.wav"}, {"in/b/x.wav"}},
     {"out/X_L.WAV out/X_R.WAV", "!out/x_L.WAV !out/x_R.WAV clash:0", "!out/x_L.WAV !out/x_R.WAV clash:0"}},
    {"the same file twice", "out/", {{"in/a/m.wav"}, {"in/a/m.wav"}}, {"out/m_M.WAV", "!out/m_M.WAV clash:0"}},
    // subfolders keep one title apart, but not two spellings of one folder
    {"trees",
     "out/",
     {{"in/a/x.wav", "a/"}, {"in/b/x.wav", "b/"}, {"in/a/x.wav", "./B//"}},
     {"out/a/x_L.WAV out/a/x_R.WAV", "out/b/x_L.WAV out/b/x_R.WAV", "!out/B/x_L.WAV !out/B/x_R.WAV clash:1"}},
    // an output in a source's place is refused, by name (case aside) or through a link
    {"an output that is a source", "in/", {{"in/x_L.WAV"}, {"in/a/x.wav"}}, {"in/x_L_M.WAV", "^in/x_L.WAV in/x_R.WAV"}},
    {"an output in a source's place in another case",
     "in/",
     {{"in/x_L.WAV"}, {"in/a/X.WAV"}},
     {"in/x_L_M.WAV", "^in/X_L.WAV in/X_R.WAV"}},
    {"a link to a source",
     "out/",
     {{"in/y.wav"}, {"in/link.wav"}},
     {"out/y_L.WAV out/y_R.WAV", "^out/link_L.WAV out/link_R.WAV"}},
    // chosen channels: the others keep their names but get no output
    {"chosen channels",
     "out/",
     {{"in/a/x.wav", "", {2}}, {"in/a/six.wav", "", {1, 3, 9}}, {"in/a/m.wav", "", {2, 3}}},
     {"-out/x_L.WAV out/x_R.WAV",
      "out/six_1.WAV -out/six_2.WAV out/six_3.WAV -out/six_4.WAV -out/six_5.WAV -out/six_6.WAV missing:9",
      "-out/m_M.WAV missing:2 missing:3"}},
    {"a channel not chosen clashes with nothing",
     "out/",
     {{"in/a/x.wav", "", {1}}, {"in/b/x.wav", "", {2}}},
     {"out/x_L.WAV -out/x_R.WAV", "-out/x_L.WAV out/x_R.WAV"}},
};

TEST_F(OutputPlanTest, EachSourceGetsItsOutputsAndRefusals)
{
    for (const SPlanCase& c : kPlanCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.entries, Plan(c));
    }
}

// Names past ASCII compare as a case-blind disk compares them.
TEST_F(OutputPlanTest, TitlesThatDifferInTheCaseOfALetterPastAsciiClash)
{
    if (FoldCase("\xC3\x89") != FoldCase("\xC3\xA9"))
        GTEST_SKIP() << "case folding past ASCII is not in this build";
    const SPlanCase c{
        "", "out/", {{"in/\xC3\x89.wav"}, {"in/\xC3\xA9.wav"}}, {"out/\xC3\x89_M.WAV", "!out/\xC3\xA9_M.WAV clash:0"}};
    EXPECT_EQ(c.entries, Plan(c));
}

TEST_F(OutputPlanTest, FindOutputClashesAndTheLogCheckAskThePlan)
{
    EXPECT_EQ((std::vector<int>{-1, 0, 0, -1}),
              FindOutputClashes({folder.File("in/a/x.wav"), folder.File("in/b/x.wav"), folder.File("in/a/X.WAV"),
                                 folder.File("in/a/m.wav")}));
    COutputPlan plan(folder.File("out"), SExtractOptions());
    const std::string source = folder.File("in/a/x.wav");
    for (const char* name : {"out/x_L.WAV", "out/x_m.wav", "out/X_07.wav", "out//x_R.WAV"})
        EXPECT_TRUE(plan.MayWrite(0, source, folder.File(name))) << name;
    for (const char* name : {"out/x.WAV", "out/x_L.WAV.bak", "in/x_L.WAV", "out/y_L.WAV"})
        EXPECT_FALSE(plan.MayWrite(0, source, folder.File(name))) << name;
    EXPECT_TRUE(plan.MayWrite(0, source, folder.File("out/day/x_L.WAV"), "day/"));
    EXPECT_TRUE(plan.IsSameFile(folder.File("in/a/../a/x.wav"), source));
    EXPECT_TRUE(plan.IsSameFile(folder.File("in/a/X.wav"), source));   // another spelling of its name
    EXPECT_FALSE(plan.IsSameFile(folder.File("in/b/x.wav"), source));
}

}   // namespace
