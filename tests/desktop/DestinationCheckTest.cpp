// The destination as Extract checks it before a run: first what the check finds in the
// file system, as tables; then what the main window asks and does with each finding.
#include "DesktopRunKit.h"
#include "DestinationCheck.h"

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class DestinationCheckTest : public DesktopRunTest
{
protected:
    // Paths in the tables are relative to the temporary folder, which is the current one.
    void SetUp() override
    {
        DesktopRunTest::SetUp();
        m_oldFolder = fs::current_path();
        fs::current_path(temp.Path());
        fs::create_directories("out");
        WriteFileBytes("file.txt", "text");
    }
    void TearDown() override
    {
        fs::current_path(m_oldFolder);
        DesktopRunTest::TearDown();
    }
    std::string Here(const std::string& name) const { return temp.File(name); }

private:
    fs::path m_oldFolder;
};

TEST_F(DestinationCheckTest, FindsWhereTheOutputsGoAndWhetherThatFolderCanBeUsed)
{
    using State = CDestinationCheck::EFolderState;
    struct SCase
    {
        const char* text;
        const char* destination;   // what the run is given
        const char* folder;        // under the temporary folder
        bool namesNoFolder;
        State state;
        const char* error;
    };
    const SCase cases[] = {
        // an existing folder, with or without its separator
        {"out/", "out/", "out/", false, CDestinationCheck::FolderExists, ""},
        {"out", "out/", "out/", false, CDestinationCheck::FolderExists, ""},
        // a folder to make
        {"new/sub/", "new/sub/", "new/sub/", false, CDestinationCheck::FolderMissing, "No such file or directory"},
        // the classic rule: without a separator the last part is no folder
        {"out/name", "out/name", "out/", true, CDestinationCheck::FolderExists, ""},
        {"file.txt", "file.txt", "", true, CDestinationCheck::FolderExists, ""},
        {"new/name", "new/name", "new/", true, CDestinationCheck::FolderMissing, "No such file or directory"},
        // a file where a folder must be
        {"file.txt/", "file.txt/", "file.txt/", false, CDestinationCheck::FolderUnusable, "Not a directory"},
        {"file.txt/sub/", "file.txt/sub/", "file.txt/sub/", false, CDestinationCheck::FolderUnusable,
         "Not a directory"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        const CDestinationCheck check(c.text);
        EXPECT_EQ(c.destination, check.GetDestination());
        EXPECT_EQ(Here(c.folder), check.GetFolder());
        EXPECT_EQ(c.namesNoFolder, check.NamesNoFolder());
        EXPECT_EQ(c.state, check.GetFolderState());
        EXPECT_EQ(c.error, check.GetFolderError());
    }
    EXPECT_EQ("not a folder", CDestinationCheck("file.txt").NoFolderWhat());
    EXPECT_EQ("no such folder", CDestinationCheck("out/name").NoFolderWhat());

    CDestinationCheck missing("new/sub/");
    EXPECT_TRUE(missing.CreateFolder());
    EXPECT_TRUE(fs::is_directory("new/sub"));
    CDestinationCheck blocked("file.txt/sub/");
    EXPECT_FALSE(blocked.CreateFolder());
    EXPECT_EQ("Not a directory", blocked.GetFolderError());
}

// Outputs that exist already, and sources whose outputs an earlier one writes, under the
// job's own names for each source's channel count.
TEST_F(DestinationCheckTest, FindsTheOutputsThatWouldReplaceFilesOrEachOther)
{
    WriteWav("a/x.wav", 2, {1, 2});
    WriteWav("b/x.wav", 2, {1, 2});
    WriteWav("a/x.WAV", 2, {1, 2});
    WriteWav("a/m.wav", 1, {1});
    WriteWav("a/m3.wav", 3, {1, 2, 3});
    WriteWav("out/x_L.WAV", 1, {1});   // an output of x, and a source itself in one case
    WriteWav("out/m_L.WAV", 1, {1});   // not an output of a mono m
    WriteWav("out/m3_2.WAV", 1, {1});
    WriteFileBytes("a/bad.wav", "no audio");
    WriteFileBytes("out/bad_M.WAV", "not the bad file's output: it has none");
    fs::create_directories("out/m3_1.WAV");   // a folder is not replaced: that output fails
    struct SCase
    {
        const char* what;
        std::vector<const char*> sources;
        std::vector<const char*> existing;
        std::vector<std::pair<const char*, const char*>> clashes;
    };
    const SCase cases[] = {
        {"one stereo source", {"a/x.wav"}, {"out/x_L.WAV"}, {}},
        {"mono and three channels", {"a/m.wav", "a/m3.wav"}, {"out/m3_2.WAV"}, {}},
        {"one title in two folders", {"a/x.wav", "b/x.wav"}, {"out/x_L.WAV"}, {{"b/x.wav", "a/x.wav"}}},
        {"one title in two cases", {"a/x.WAV", "a/x.wav"}, {"out/x_L.WAV"}, {{"a/x.wav", "a/x.WAV"}}},
        {"the same file twice", {"a/m.wav", "a/m.wav"}, {}, {{"a/m.wav", "a/m.wav"}}},
        {"a source where an output goes is kept out", {"a/x.wav", "out/x_L.WAV"}, {}, {}},
        {"a source that cannot be read has no outputs", {"a/bad.wav", "a/bad.wav"}, {}, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CFilePath> sources;
        for (const char* source : c.sources)
            sources.emplace_back(Here(source));
        CDestinationCheck check("out/");
        check.CheckOutputs(sources);
        std::vector<std::string> existing;
        for (const char* name : c.existing)
            existing.push_back("out/" + fs::path(name).filename().string());
        EXPECT_EQ(existing, check.GetExistingOutputs());
        ASSERT_EQ(c.clashes.size(), check.GetClashes().size());
        for (size_t i = 0; i < c.clashes.size(); ++i) {
            EXPECT_EQ(Here(c.clashes[i].first), check.GetClashes()[i].later);
            EXPECT_EQ(Here(c.clashes[i].second), check.GetClashes()[i].earlier);
        }
    }
}

// What Extract asks and does for each finding. Questions are answered from the table; a
// run that takes place splits the mono source into the folder expected.
TEST_F(DestinationCheckTest, ExtractAsksBeforeTheRunAndStartsOnlyWhenTheAnswersAllowIt)
{
    const std::string source = WriteWav("in/voice.wav", 1, {1, 2, 3});
    struct SCase
    {
        const char* what;
        const char* typed;
        std::vector<std::optional<std::string>> chosen;   // folders the chooser answers with
        std::vector<SAnswer> answers;
        bool ran;
        const char* outputFolder;             // where voice_M.WAV then is
        const char* shown;                    // the edit box afterwards
        std::vector<const char*> questions;   // the start of each question asked
        const char* message;                  // the start of the one message box, if any
    };
    const SCase cases[] = {
        {"empty: the chooser is cancelled", "", {std::nullopt}, {}, false, "", "", {}, ""},
        {"empty: a folder is chosen", "", {"out"}, {}, true, "out/", "out/", {}, ""},
        {"an existing folder gets its separator", "out", {}, {}, true, "out/", "out/", {}, ""},
        {"a missing folder, not made", "new/", {}, {{1}}, false, "", "new/", {"The destination folder "}, ""},
        {"a missing folder, made",
         "new/sub/",
         {},
         {{0}},
         true,
         "new/sub/",
         "new/sub/",
         {"The destination folder "},
         ""},
        {"no folder: the outputs go into its folder part",
         "out/name",
         {},
         {{0}},
         true,
         "out/",
         "out/name",
         {"out/name: no such folder; the outputs go into "},
         ""},
        {"no folder, cancelled",
         "file.txt",
         {},
         {{1}},
         false,
         "",
         "file.txt",
         {"file.txt: not a folder; the outputs go into "},
         ""},
        {"a file in the way",
         "file.txt/sub/",
         {},
         {},
         false,
         "",
         "file.txt/sub/",
         {},
         "Can't use the destination folder "},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("new");
        fs::remove_all("out");
        fs::create_directories("out");
        chooser.folders.clear();
        for (const auto& folder : c.chosen)
            chooser.folders.push_back(folder ? std::optional<std::string>(Here(*folder)) : std::nullopt);
        answers = c.answers;
        asked.clear();
        messages.clear();
        SetSources({source});
        SetDestination(c.typed);
        EXPECT_EQ(c.ran, RunExtract());
        if (c.ran) {
            EXPECT_TRUE(fs::exists(Here(c.outputFolder) + "voice_M.WAV"));
        } else {
            EXPECT_FALSE(fs::exists("new"));
        }
        const std::string shown = Edit()->text().toStdString();
        EXPECT_EQ(c.chosen.empty() || !*c.shown ? std::string(c.shown) : Here(c.shown), shown);
        ASSERT_EQ(c.questions.size(), asked.size());
        for (size_t i = 0; i < asked.size(); ++i)
            EXPECT_EQ(0u, asked[i].text.find(c.questions[i])) << asked[i].text;
        ASSERT_EQ(*c.message ? 1u : 0u, messages.size());
        if (*c.message) {
            EXPECT_EQ(0u, messages[0].find(c.message)) << messages[0];
        }
    }
}

// Files that would be replaced are named; Cancel keeps them, Replace with "Don't ask
// again" replaces them and is remembered. Two files with one title are warned of.
TEST_F(DestinationCheckTest, ReplacingFilesAndOneTitleTwiceAreAskedAbout)
{
    const std::string first = WriteWav("a/x.wav", 2, {1, 2});
    const std::string second = WriteWav("b/x.wav", 2, {3, 4});
    const std::string out = Here("out/");
    WriteFileBytes(out + "x_L.WAV", "keep me");
    SetSources({first});
    SetDestination(out);

    answers = {{1}};
    EXPECT_FALSE(RunExtract());
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ("These files exist already and will be replaced:\n\n" + out + "x_L.WAV", asked[0].text);
    EXPECT_EQ((std::vector<std::string>{"&Replace", "Cancel"}), asked[0].buttons);
    EXPECT_EQ("&Don't ask again", asked[0].checkText);
    EXPECT_EQ("keep me", ReadFileBytes(out + "x_L.WAV"));

    asked.clear();
    answers = {{0, true}};
    EXPECT_TRUE(RunExtract());
    EXPECT_EQ(1u, asked.size());
    EXPECT_NE("keep me", ReadFileBytes(out + "x_L.WAV"));
    EXPECT_TRUE(CAppSettings().GetReplaceWithoutAsking());

    asked.clear();
    EXPECT_TRUE(RunExtract());
    EXPECT_TRUE(asked.empty());

    SetSources({first, second});
    answers = {{1}};
    EXPECT_FALSE(RunExtract());
    ASSERT_EQ(1u, asked.size());
    EXPECT_NE(std::string::npos, asked[0].text.find("\n" + second + " (as " + first + ")"));
    EXPECT_EQ((std::vector<std::string>{"&Extract Anyway", "Cancel"}), asked[0].buttons);
}

}   // namespace
