// The runner's log: options, the box rule, the time stamp, saving and truncation.
#include "FakeTaskView.h"
#include "LogFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

// Follows a runner's log from the file to the box and back. The earlier log and this run's lines
// are separate texts: SetLogOptions loads the first unless a fresh log is asked for, AppendLog
// adds to the second, and a successful save joins them, cuts the result to the limit and empties
// both. Tests that continue a log therefore write the file before they set the options. The
// fixture sets the folder, then the name, and fixes the stamp, so that whole texts can be
// compared.
class TaskLog : public ::testing::Test
{
protected:
    CTempFolder folder;
    CTaskRunner runner;
    CFakeTaskView view;

    void SetUp() override
    {
        runner.Log().SetProgramFolder(folder.Path());
        runner.SetLogFileName("Test.LOG");
        runner.Log().SetTimeStampSource([] { return std::string("STAMP"); });
    }
    // Reading through CLogFile takes the length prefix off. A missing or damaged file fails the
    // test but does not end it.
    std::string Saved()
    {
        std::string text;
        EXPECT_EQ(1, CLogFile::Read(runner.GetLogFileName(), text));
        return text;
    }
    // One run whose procedure appends lines; records the box after each one.
    std::vector<std::string> Run(const std::vector<std::string>& lines)
    {
        // The first entry is the box at the window's start, before any line; after it comes one
        // entry for each line appended.
        std::vector<std::string> boxes;
        TaskBody body = [&](CTaskRunner* task) {
            for (const std::string& line : lines)
                task->AppendLog(line);
        };
        struct SBoxView : CFakeTaskView
        {
            std::vector<std::string>* boxes;
            void ShowLog(const std::string& box, const std::string& a, bool e, bool s) override
            {
                boxes->push_back(box);
                // The base must see each change too: it checks an extending one against the box it
                // kept from the call before.
                CFakeTaskView::ShowLog(box, a, e, s);
            }
        } boxView;
        boxView.boxes = &boxes;
        runner.SetTaskProc(RunLambda, &body);
        // The body, the view and the list are locals handed over by address, so the run has to end
        // before this method returns.
        runner.RunModal(&boxView);
        return boxes;
    }
};

TEST_F(TaskLog, LimitIsAtLeast64)
{
    // 64 is the floor, with a value on each side of it. The largest 32-bit number must come
    // through unchanged, without wrapping.
    const struct
    {
        uint32_t asked, kept;
    } cases[] = {
        {0, 64}, {63, 64}, {64, 64}, {65, 65}, {64000, 64000}, {4294967295u, 4294967295u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        runner.SetLogOptions(1, 0, c.asked);
        EXPECT_EQ(c.kept, runner.GetLogLimit());
        EXPECT_EQ(1, runner.GetSaveLog());
    }
}

TEST_F(TaskLog, SavedTextIsTruncatedPastTheLimit)
{
    // 65 characters are one too many: the first 'a' goes and the last 64 stay behind the mark. The
    // mark is not counted in the limit, so that file holds 83 characters.
    const struct
    {
        size_t length;
        std::string saved;
    } cases[] = {
        {64, std::string(63, 'a') + "z"},
        {65, "...Log Truncated..." + std::string(62, 'a') + "yz"},
        {0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // The log is fresh, so no row continues the one before it, and the limit of 0 is raised to
        // 64.
        runner.SetLogOptions(0, 1, 0);
        std::string text(c.length, 'a');
        if (c.length >= 2)
            text.replace(c.length - 2, 2, c.length == 64 ? "az" : "yz");
        runner.SetLogText(text);
        ASSERT_EQ(1, runner.SaveLogFile());
        EXPECT_EQ(c.saved, Saved());
        EXPECT_EQ("", runner.GetLogText());   // a save empties both texts
    }
}

TEST_F(TaskLog, ContinuedLogAccumulatesButTheBoxShowsOnlyThisRunAfterItsFirstLine)
{
    ASSERT_EQ(1, CLogFile::Write(runner.GetLogFileName(), "OLD\r\n"));
    // The arguments are show, fresh and limit: this run continues the earlier log but does not ask
    // to see it.
    runner.SetLogOptions(0, 0, 64000);
    EXPECT_EQ("OLD\r\n", runner.GetOldLogText());
    const auto boxes = Run({"one\r\n", "two\r\n"});
    // the window's start shows the earlier log whatever the show flag says
    const std::vector<std::string> expected = {"OLD\r\n", "one\r\n", "one\r\ntwo\r\n"};
    EXPECT_EQ(expected, boxes);
    // Leaving the earlier log out of the box does not take it out of the file.
    EXPECT_EQ("OLD\r\none\r\ntwo\r\n", Saved());
}

TEST_F(TaskLog, ShownOldLogStaysInFrontOfTheRunsLines)
{
    ASSERT_EQ(1, CLogFile::Write(runner.GetLogFileName(), "OLD\r\n"));
    runner.SetLogOptions(1, 0, 64000);
    const auto boxes = Run({"one\r\n"});
    const std::vector<std::string> expected = {"OLD\r\n", "OLD\r\none\r\n"};
    EXPECT_EQ(expected, boxes);
}

TEST_F(TaskLog, FreshLogReplacesTheFileAndNeverShowsTheOldOne)
{
    ASSERT_EQ(1, CLogFile::Write(runner.GetLogFileName(), "OLD\r\n"));
    runner.SetLogOptions(1, 1, 64000);
    // Fresh wins over show, although both were asked for.
    EXPECT_EQ(0, runner.GetShowOldLog());
    EXPECT_EQ("", runner.GetOldLogText());
    const auto boxes = Run({"new\r\n"});
    const std::vector<std::string> expected = {"", "new\r\n"};
    EXPECT_EQ(expected, boxes);
    EXPECT_EQ("new\r\n", Saved());
}

TEST_F(TaskLog, NoFileWithoutOptionsOrAfterClearLog)
{
    // No options were set, so the run saves nothing and its line stays in memory, where the check
    // after ClearLog finds it again.
    Run({"line\r\n"});
    EXPECT_FALSE(std::filesystem::exists(runner.GetLogFileName()));

    runner.SetLogOptions(1, 0, 100);
    runner.AppendLog("kept\r\n");
    runner.ClearLog();
    EXPECT_EQ(0, runner.GetSaveLog());
    EXPECT_EQ("line\r\nkept\r\n", runner.GetLogText());
    // A run without lines still reaches the point where a log would be saved, now with text
    // waiting and saving switched off.
    Run({});
    EXPECT_FALSE(std::filesystem::exists(runner.GetLogFileName()));
}

TEST_F(TaskLog, MissingFileGivesAnEmptyOldLogAndTheFirstSaveCreatesIt)
{
    runner.SetLogOptions(0, 0, 64000);
    EXPECT_EQ("", runner.GetOldLogText());
    Run({"first\r\n"});
    EXPECT_EQ("first\r\n", Saved());
}

TEST_F(TaskLog, FailedSaveKeepsBothTextsForTheNextSave)
{
    ASSERT_EQ(1, CLogFile::Write(runner.GetLogFileName(), "OLD\r\n"));
    runner.SetLogOptions(0, 0, 64000);
    runner.AppendLog("new\r\n");
    const std::string good = runner.GetLogFileName();
    // The options were loaded from a good place; only the target is moved, to a folder that does
    // not exist, so the save is what fails.
    runner.Log().SetProgramFolder(folder.File("missing"));
    runner.SetLogFileName("Test.LOG");
    EXPECT_EQ(0, runner.SaveLogFile());
    EXPECT_EQ("No such file or directory", runner.GetLogSaveError());
    EXPECT_EQ("OLD\r\n", runner.GetOldLogText());
    EXPECT_EQ("new\r\n", runner.GetLogText());
}

// The save merges with what the file holds when it saves, so that a run that saved in
// between keeps its lines; a file that has gone is continued from the loaded text.
TEST_F(TaskLog, SaveContinuesWhatTheFileHoldsAtTheSave)
{
    ASSERT_EQ(1, CLogFile::Write(runner.GetLogFileName(), "OLD\r\n"));
    runner.SetLogOptions(0, 0, 64000);
    // Plays another run that saves after this runner has loaded the file. The loaded text is now
    // out of date, and writing it back would lose the other run's line.
    ASSERT_EQ(1, CLogFile::Write(runner.GetLogFileName(), "OLD\r\nOTHER RUN\r\n"));
    runner.AppendLog("mine\r\n");
    ASSERT_EQ(1, runner.SaveLogFile());
    EXPECT_EQ("OLD\r\nOTHER RUN\r\nmine\r\n", Saved());
    EXPECT_EQ("", runner.GetLogSaveError());

    // The save emptied the earlier text, so it is loaded again here, before the file goes. That
    // copy is all that the next save can continue from.
    runner.SetLogOptions(0, 0, 64000);
    std::filesystem::remove(runner.GetLogFileName());
    runner.AppendLog("again\r\n");
    ASSERT_EQ(1, runner.SaveLogFile());
    EXPECT_EQ("OLD\r\nOTHER RUN\r\nmine\r\nagain\r\n", Saved());
}

// The file is replaced whole: a link keeps pointing at it, its mode stays, and a log the
// save cannot replace is left as it was.
TEST_F(TaskLog, SaveReplacesTheLinkedFileAndKeepsItsMode)
{
    namespace fs = std::filesystem;
    const std::string real = folder.File("real.log");
    ASSERT_EQ(1, CLogFile::Write(real, "OLD\r\n"));
    // Mode 0640 differs from the usual 0644 and from a private 0600, so a replacement that kept
    // its own mode would be noticed.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, runner.GetLogFileName());
    runner.SetLogOptions(0, 0, 64000);
    runner.AppendLog("new\r\n");
    ASSERT_EQ(1, runner.SaveLogFile());
    EXPECT_TRUE(fs::is_symlink(runner.GetLogFileName()));
    EXPECT_EQ("OLD\r\nnew\r\n", Saved());
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read,
              fs::status(real).permissions() & fs::perms::mask);

    fs::remove(runner.GetLogFileName());
    // A folder under the log's name cannot be replaced by a file, which makes the save fail at a
    // place that exists and can be written.
    fs::create_directory(runner.GetLogFileName());
    runner.AppendLog("lost?\r\n");
    EXPECT_EQ(0, runner.SaveLogFile());
    EXPECT_EQ("Is a directory", runner.GetLogSaveError());
    EXPECT_EQ("lost?\r\n", runner.GetLogText());                      // kept for the next save
    // A name with a leading dot is taken for a leftover of the replacement; the iterator itself
    // leaves out the entries for the folder and its parent.
    for (const auto& entry : fs::directory_iterator(folder.Path()))   // no temporary left
        EXPECT_NE('.', entry.path().filename().string()[0]) << entry.path();
}

// A file that is no log where the log should be is never replaced, fresh log or not.
TEST_F(TaskLog, SaveNeverReplacesAFileThatIsNoLog)
{
    // '#' is read as a length of 35, while the file has 308 bytes, so it goes on far past any
    // stored string.
    const std::string notes = "# notes\n" + std::string(300, 'n');
    for (int fresh : {0, 1}) {
        SCOPED_TRACE(fresh);
        std::ofstream(runner.GetLogFileName(), std::ios::binary | std::ios::trunc) << notes;
        runner.SetLogOptions(0, fresh, 64000);
        runner.AppendLog("new\r\n");
        EXPECT_EQ(0, runner.SaveLogFile());
        EXPECT_EQ("not a log", runner.GetLogSaveError());
        std::ifstream in(runner.GetLogFileName(), std::ios::binary);
        EXPECT_EQ(notes, std::string(std::istreambuf_iterator<char>(in), {}));
        // A failed save keeps its text, so both the options and the text are reset before the
        // second pass.
        runner.ClearLog();
        runner.SetLogText("");
    }
}

// A log far past its limit is loaded and continued from its tail: the box shows what a
// save would keep, and the saved file is cut to the limit with its mark.
TEST_F(TaskLog, HugeLogIsLoadedAndSavedFromItsTail)
{
    std::string text;
    for (int i = 0; text.size() < 3000; ++i)
        text += "earlier line " + std::to_string(i) + "\r\n";
    ASSERT_EQ(1, CLogFile::Write(runner.GetLogFileName(), text));
    runner.SetLogOptions(1, 0, 100);
    // 119 is the limit of 100 plus the 19 characters of the mark, so a log that was itself cut at
    // this limit is loaded whole.
    EXPECT_EQ(text.substr(text.size() - 119), runner.GetOldLogText());
    runner.AppendLog("new\r\n");
    ASSERT_EQ(1, runner.SaveLogFile());
    // The new line adds 5 characters, and the kept part starts 100 before the joined end: 95 old
    // characters and the 5 new ones.
    EXPECT_EQ("...Log Truncated..." + (text + "new\r\n").substr(text.size() + 5 - 100), Saved());
}

TEST_F(TaskLog, LogFileNameLiesInTheProgramFolder)
{
    runner.Log().SetProgramFolder("/opt/tool");
    runner.SetLogFileName("Duosplits.LOG");
    EXPECT_EQ("/opt/tool/Duosplits.LOG", runner.GetLogFileName());
    // The root folder already ends in a slash and gets no second one; an empty folder, below, adds
    // none and leaves the bare name.
    runner.Log().SetProgramFolder("/");
    runner.SetLogFileName("Duosplits.LOG");
    EXPECT_EQ("/Duosplits.LOG", runner.GetLogFileName());
    runner.Log().SetProgramFolder("");
    runner.SetLogFileName("Duosplits.LOG");
    EXPECT_EQ("Duosplits.LOG", runner.GetLogFileName());

    // The link names the running program. Cutting after the last slash keeps that slash, so a file
    // name can be added directly.
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(exe.substr(0, exe.rfind('/') + 1), CTaskLog::ExecutableFolder());
    CTaskRunner fresh;
    EXPECT_EQ(CTaskLog::ExecutableFolder() + "TasksDone.log", fresh.GetLogFileName());
}

TEST(TaskTimeStamp, EnglishNamesWhateverTheLocale)
{
    // The arguments are year, month from 1, day, weekday with Sunday as 0, then hour, minute and
    // second. The cases take the weekday at 0, 1 and 6, both ends of its range among them.
    EXPECT_EQ("14:05:09 - Monday, January 03, 2000", CTaskLog::FormatTimeStamp(2000, 1, 3, 1, 14, 5, 9));
    EXPECT_EQ("00:00:00 - Sunday, December 31, 2023", CTaskLog::FormatTimeStamp(2023, 12, 31, 0, 0, 0, 0));
    EXPECT_EQ("23:59:59 - Saturday, September 09, 2034", CTaskLog::FormatTimeStamp(2034, 9, 9, 6, 23, 59, 59));
    CTaskRunner runner;
    // This runner uses the real clock, so only the shape of the stamp can be checked.
    const std::regex shape("\\d\\d:\\d\\d:\\d\\d - [A-Z][a-z]+day, [A-Z][a-z]+ \\d\\d, \\d{4}");
    EXPECT_TRUE(std::regex_match(runner.GetTimeStamp(), shape)) << runner.GetTimeStamp();
}

TEST_F(TaskLog, LogTimeStampedFillsTheOneArgument)
{
    runner.LogTimeStamped("Job Started at %s\r\n");
    // The text is a format: a percent sign has to be doubled to come out as one.
    runner.LogTimeStamped("100%% at %s\r\n");
    EXPECT_EQ("Job Started at STAMP\r\n100% at STAMP\r\n", runner.GetLogText());
}

}   // namespace
