// The built-in demo procedure: its log lines, its abort at step k and its log file.
#include "FakeTaskView.h"
#include "LogFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Runs the procedure a runner has when no SetTaskProc call is made, and compares everything it
// prints. SDemoRun puts a fixed stamp in place of the clock and a callback in place of the sleep,
// which makes the text exact and gives two points at which to raise AbortRequested. The finished
// log lands in the temporary folder, where a second run on the same runner picks it up.
const char kStamp[] = "14:05:09 - Monday, January 03, 2000";
const std::string kStep = "        Done One Step.\r\n";

std::string StepLines(int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += kStep;
    return lines;
}

// The demo with no real sleeping; abortAt >= 0 raises the flag so that step abortAt
// is the first to see it.
struct SDemoRun
{
    CTempFolder folder;
    CTaskRunner runner;
    CFakeTaskView view;

    // Both callbacks hold this, so the object must stay where it was built.
    explicit SDemoRun(int abortAt = -1)
    {
        runner.Log().SetProgramFolder(folder.Path());
        runner.Log().SetTimeStampSource([this, abortAt] {
            // Step 0 has no step before it whose sleep could raise the flag, so the stamp of the
            // start line does it.
            if (abortAt == 0)
                runner.AbortRequested = 1;
            return std::string(kStamp);
        });
        runner.SetSleeper([this, abortAt](uint32_t) {
            if (abortAt > 0 && runner.ProgressPos == abortAt - 1)
                runner.AbortRequested = 1;
        });
    }
    void Run() { runner.RunModal(&view); }
};

TEST(DemoTask, FullRunLogsStartTenStepsAndEnd)
{
    SDemoRun demo;
    demo.Run();
    const std::string expected =
        std::string("Job Started at ") + kStamp + "\r\n" + StepLines(10) + "Job Ended at " + kStamp + "\r\n\r\n";
    EXPECT_EQ(expected, demo.view.printed);
    EXPECT_EQ("Extract Left && Right Audio Channels", demo.view.taskName);
    EXPECT_EQ("Left of Filename", demo.view.stepName);
    EXPECT_EQ(999.0, demo.runner.ProgressMax);
    EXPECT_EQ(demo.folder.File("TasksDone.LOG"), demo.runner.GetLogFileName());
    std::string saved;
    EXPECT_EQ(1, CLogFile::Read(demo.runner.GetLogFileName(), saved));
    EXPECT_EQ(expected, saved);
}

TEST(DemoTask, AbortSeenAtStepKFollowsTheStepLinesBelowK)
{
    // Lines come at steps 0, 100 and so on to 900: k = 100 leaves only the first, k = 101 has the
    // second too.
    const struct
    {
        int k;
        int stepLines;
    } cases[] = {
        {0, 0}, {1, 1}, {100, 1}, {101, 2}, {900, 9}, {901, 10}, {999, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        SDemoRun demo(c.k);
        demo.Run();
        EXPECT_EQ(std::string("Job Started at ") + kStamp + "\r\n" + StepLines(c.stepLines) + "*** Job Aborted at " +
                      kStamp + "\r\n\r\n",
                  demo.view.printed);
    }
}

TEST(DemoTask, SecondRunTruncatesTheFileToItsLast500Characters)
{
    SDemoRun demo;
    demo.Run();
    std::string first;
    CLogFile::Read(demo.runner.GetLogFileName(), first);
    ASSERT_GT(first.size(), 300u);
    // One run is 52 + 240 + 52 = 344 characters, so the first save is whole and the second, of
    // 688, loses its first 188.
    ASSERT_LT(first.size(), 500u);

    CFakeTaskView view;
    demo.runner.RunModal(&view);
    // the box shows the earlier run in front of this one
    EXPECT_EQ(first + first, view.boxText);
    std::string saved;
    CLogFile::Read(demo.runner.GetLogFileName(), saved);
    const std::string both = first + first;
    EXPECT_EQ("...Log Truncated..." + both.substr(both.size() - 500), saved);
    EXPECT_EQ(519u, saved.size());
}

}   // namespace
