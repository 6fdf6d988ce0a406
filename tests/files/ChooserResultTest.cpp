/*
 * Runs SelectFiles and SelectFolder against a scripted chooser, so no dialog is needed, and checks
 * the character count that limits a selection. Each test sets the script, passes in a remembered
 * path and a filter index, then compares the return value, the updated path and index, and the
 * request the chooser received. SelectionOfLength builds selections that meet the limit
 * kChosenNamesRoom to the character, for both the count itself and the call that enforces it.
 */
#include "ChosenNames.h"
#include "FilePath.h"
#include "FilePathArray.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Answers every chooser call with one scripted answer (none: cancelled) and keeps what
// it was asked.
class CScriptedChooser : public CFileChooser
{
public:
    std::optional<SChooserAnswer> answer;
    std::vector<SChooserRequest> requests;
    std::vector<std::string> errors;

    // Both kinds of call share one script and one log, so a test reads `requests` the same way for
    // files and for a folder.
    bool ChooseFiles(const SChooserRequest& request, SChooserAnswer& out) override { return Answer(request, out); }
    bool ChoosePath(const SChooserRequest& request, SChooserAnswer& out) override { return Answer(request, out); }
    void ReportError(const std::string& text) override { errors.push_back(text); }

private:
    bool Answer(const SChooserRequest& request, SChooserAnswer& out)
    {
        // Logged before the script is looked at, so a cancelled call leaves its request behind
        // too; CancelChangesNothing reads it.
        requests.push_back(request);
        if (!answer)
            return false;
        out = *answer;
        return true;
    }
};

// Plain strings in array order, so that one EXPECT_EQ compares a whole selection, duplicates
// included, and prints both lists when it fails.
std::vector<std::string> Texts(const CFilePathArray& a)
{
    std::vector<std::string> out;
    for (int i = 0; i < a.GetSize(); ++i)
        out.push_back(a.GetAt(i).m_strPath);
    return out;
}

// Paths of `count` names in `folder` making up exactly `length` characters as counted.
std::vector<std::string> SelectionOfLength(const std::string& folder, int count, std::size_t length)
{
    std::vector<std::string> paths;
    // The sum holds for two or more names, since a single path is counted whole, and for a folder
    // other than the root, which would keep its '/'.
    const std::size_t fixed = folder.size() + 1 + 1;   // folder without its '/', its NUL, closing NUL
    // `each` is a name together with its NUL. For "/d", 2 names and length 17: fixed is 4, each is
    // 13 / 2 = 6 and rest is 1, giving names of 6 and 5 characters, and 3 + 7 + 6 + 1 = 17.
    const std::size_t each = (length - fixed) / count;
    std::size_t rest = length - fixed - each * count;
    for (int i = 0; i < count; ++i) {
        // The first `rest` names take one character more, which spreads the remainder of the
        // division so that the total is exact.
        std::size_t nameLength = each - 1 + (rest > 0 ? 1 : 0);
        if (rest > 0)
            --rest;
        // The number keeps the names distinct. It must fit in nameLength, or the unsigned
        // subtraction below wraps: with 700 names the longest prefix is "699_", 4 characters.
        std::string name = std::to_string(i) + "_";
        name += std::string(nameLength - name.size(), 'x');
        paths.push_back(folder + "/" + name);
    }
    return paths;
}

}   // namespace

TEST(ChosenNamesLength, CountsFolderNamesAndNuls)
{
    struct SCase
    {
        std::vector<std::string> paths;
        std::size_t length;
    };
    const SCase cases[] = {
        {{}, 0},
        {{"/d/a.wav"}, 9},                 // "/d/a.wav" NUL
        {{"/d/a.wav", "/d/bb.wav"}, 17},   // "/d" NUL "a.wav" NUL "bb.wav" NUL NUL
        {{"/a.wav", "/b.wav"}, 15},        // the root keeps its separator: "/" NUL ...
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.paths));
        EXPECT_EQ(c.length, ChosenNamesLength(c.paths));
    }
    // Ties the helper to the real count: the limit tests further down mean something only if its
    // selections measure exactly what was asked for.
    EXPECT_EQ(kChosenNamesRoom, ChosenNamesLength(SelectionOfLength("/music", 700, kChosenNamesRoom)));
}

TEST(SelectFiles, AppendsChosenFilesAndRemembersTheirFolder)
{
    struct SCase
    {
        const char* what;
        std::vector<std::string> chosen;
        std::string remembered;   // after the call, starting from "/old/x.wav"
    };
    // Only the folder part of the remembered path changes: "/old/x.wav" becomes "/data/x.wav" and
    // keeps its name. The doubled "/data/a.wav" must arrive twice, and the percent signs must come
    // through unchanged.
    const SCase cases[] = {
        {"one file", {"/data/a.wav"}, "/data/x.wav"},
        {"several, in the chooser's order", {"/data/c.wav", "/data/a.wav", "/data/a.wav"}, "/data/x.wav"},
        {"in the root folder", {"/a.wav", "/b.wav"}, "/x.wav"},
        {"names with a percent sign", {"/d/100%.wav", "/d/%s%n.wav"}, "/d/x.wav"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CScriptedChooser chooser;
        // Index 2 differs from the 0 passed in, so the check on filterIndex proves that the
        // chooser's value was written back.
        chooser.answer = SChooserAnswer{c.chosen, 2};
        CFilePath remembered("/old/x.wav");
        CFilePathArray files;
        files.Add(CFilePath("/kept.wav"));   // appended to, never replaced
        int filterIndex = 0;
        EXPECT_EQ(1, files.SelectFiles(remembered, "Add WAV File(s)", WavFileFilters(), filterIndex, chooser));
        std::vector<std::string> expected{"/kept.wav"};
        expected.insert(expected.end(), c.chosen.begin(), c.chosen.end());
        EXPECT_EQ(expected, Texts(files));
        EXPECT_EQ(c.remembered, remembered.m_strPath);
        EXPECT_EQ(2, filterIndex);
        // ASSERT rather than EXPECT, because the lines below index requests[0], which must exist.
        ASSERT_EQ(1u, chooser.requests.size());
        EXPECT_EQ("/old/", chooser.requests[0].startFolder);
        EXPECT_EQ("Add WAV File(s)", chooser.requests[0].title);
        EXPECT_EQ(0, chooser.requests[0].filterIndex);
        EXPECT_TRUE(chooser.errors.empty());
    }
}

// A cancelled call returns 0 and leaves the array, the remembered path and the filter index as
// they were, without reporting an error.
TEST(SelectFiles, CancelChangesNothing)
{
    CScriptedChooser chooser;
    CFilePath remembered;
    CFilePathArray files;
    int filterIndex = 2;
    EXPECT_EQ(0, files.SelectFiles(remembered, "t", WavFileFilters(), filterIndex, chooser));
    EXPECT_EQ(0, files.GetSize());
    EXPECT_EQ("", remembered.m_strPath);
    EXPECT_EQ(2, filterIndex);
    EXPECT_TRUE(chooser.errors.empty());
    EXPECT_EQ("", chooser.requests.at(0).startFolder);   // the chooser picks where it opens
}

TEST(SelectFiles, OverfullSelectionReportsOnceAndAppendsNothing)
{
    struct SCase
    {
        std::size_t length;
        bool fits;
    };
    // The limit is inclusive: a selection of exactly kChosenNamesRoom is taken, and one character
    // more refuses all 700 files rather than the last one.
    const SCase cases[] = {{kChosenNamesRoom, true}, {kChosenNamesRoom + 1, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.length);
        CScriptedChooser chooser;
        chooser.answer = SChooserAnswer{SelectionOfLength("/music", 700, c.length), 2};
        CFilePath remembered("/old/");
        CFilePathArray files;
        int filterIndex = 1;
        EXPECT_EQ(c.fits ? 1 : 0, files.SelectFiles(remembered, "t", WavFileFilters(), filterIndex, chooser));
        EXPECT_EQ(c.fits ? 700 : 0, files.GetSize());
        EXPECT_EQ(c.fits ? "/music/" : "/old/", remembered.m_strPath);
        EXPECT_EQ(2, filterIndex);   // written back either way
        // Comparing the whole list checks the text and also that it was reported once, not once
        // per file.
        EXPECT_EQ(c.fits ? std::vector<std::string>{} : std::vector<std::string>{kTooManyFilesText}, chooser.errors);
    }
}

TEST(SelectFolder, KeepsOnlyTheFolderOfTheAcceptedName)
{
    struct SCase
    {
        const char* start;
        const char* accepted;
        const char* result;
        const char* startFolder;   // where the chooser was asked to open
    };
    // SelectFolder drops the accepted name and puts its folder in front of the path's own name:
    // "/out/name" with "/data/Directory" accepted gives "/data/name". The chooser is asked to open
    // in the path's folder, which is empty for an empty path.
    const SCase cases[] = {
        // accepting the proposed name
        {"", "/data/Directory", "/data/", ""},
        // an existing file or a typed name count alike
        {"/out/", "/data/take.wav", "/data/", "/out/"},
        // the path keeps its name part
        {"/out/name", "/data/Directory", "/data/name", "/out/"},
        {"/out/", "/Directory", "/", "/out/"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.accepted);
        CScriptedChooser chooser;
        // The inner braces make a list of one path; 2 is the filter index expected back.
        chooser.answer = SChooserAnswer{{c.accepted}, 2};
        CFilePath path(c.start);
        int filterIndex = 0;
        EXPECT_EQ(1, path.SelectFolder("Select Destination Folder", WavFileFilters(), filterIndex, chooser));
        EXPECT_EQ(c.result, path.m_strPath);
        EXPECT_EQ(2, filterIndex);
        EXPECT_EQ(c.startFolder, chooser.requests.at(0).startFolder);
        EXPECT_EQ("Directory", chooser.requests.at(0).proposedName);
    }
}

TEST(SelectFolder, CancelChangesNothing)
{
    CScriptedChooser chooser;
    CFilePath path("/out/");
    int filterIndex = 0;
    EXPECT_EQ(0, path.SelectFolder("t", WavFileFilters(), filterIndex, chooser));
    EXPECT_EQ("/out/", path.m_strPath);
    EXPECT_EQ(0, filterIndex);
}
