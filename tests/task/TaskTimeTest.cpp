// Elapsed, remaining and total time texts with an injected clock, and the bar's values.
#include "FakeTaskView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

TEST(TaskTime, FormatHmsSplitsMilliseconds)
{
    const struct
    {
        uint32_t ms;
        const char* text;
    } cases[] = {
        {0, "  0h : 00m : 00s"},
        {999, "  0h : 00m : 00s"},
        {83000, "  0h : 01m : 23s"},
        {249000, "  0h : 04m : 09s"},
        {3600000u * 123 + 61000, "123h : 01m : 01s"},
        // the hours field grows past three places
        {4294967295u, "1193h : 02m : 47s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(c.text, CTaskRunner::FormatHms(c.ms));
    }
}

// A run whose procedure only waits: the test moves the clock and the position itself.
class TaskTimeRun : public ::testing::Test
{
protected:
    std::atomic<uint32_t> now{0};
    std::atomic<bool> release{false};
    CTaskRunner runner{[this] { return now.load(); }};
    CFakeTaskView view;
    TaskBody body = [this](CTaskRunner* task) {
        while (!release)
            task->Checkpoint();
    };

    void StartAt(uint32_t ms)
    {
        now = ms;
        runner.SetTaskProc(RunLambda, &body);
        runner.CloseWhenDone = 0;
        ASSERT_TRUE(runner.Start(&view));
        ASSERT_TRUE(ServeUntil(runner, [&] { return view.draws > 0; }));   // first repaint
    }
    void Tick(uint32_t ms, double pos)
    {
        now = ms;
        runner.ProgressPos = pos;
        runner.OnTimer();
    }
    void TearDown() override
    {
        release = true;
        ServeUntil(runner, [&] { return runner.CanClose(); });
        runner.OnDestroy();
    }
};

TEST_F(TaskTimeRun, WorkedExampleAcrossTheClockWrap)
{
    StartAt(4294967295u - 999);   // 1 s before the clock wraps
    Tick(82000, 25.0);            // 83 s elapsed, a quarter done
    EXPECT_EQ("Time Remaining :   0h : 04m : 09s", view.times.remaining);
    EXPECT_EQ("Total Time :   0h : 05m : 32s", view.times.total);
    EXPECT_EQ("Elapsed Time :   0h : 01m : 23s", view.times.elapsed);
}

TEST_F(TaskTimeRun, EstimatesWaitForMovementWhileElapsedAlwaysAdvances)
{
    StartAt(1000);
    Tick(84000, 25.0);
    const STimeTexts first = view.times;
    Tick(95000, 25.0);   // not moved: the estimates keep their text
    EXPECT_EQ(first.remaining, view.times.remaining);
    EXPECT_EQ(first.total, view.times.total);
    EXPECT_EQ("Elapsed Time :   0h : 01m : 34s", view.times.elapsed);

    runner.StartTiming();   // the next tick recomputes even without movement
    Tick(100000, 25.0);
    EXPECT_EQ("Total Time :   0h : 00m : 20s", view.times.total);
    EXPECT_EQ("Time Remaining :   0h : 00m : 15s", view.times.remaining);
}

TEST_F(TaskTimeRun, APauseOfAnyLengthIsNotCounted)
{
    StartAt(0);
    Tick(30000, 10.0);
    runner.OnPause();
    EXPECT_EQ("Elapsed Time :   0h : 00m : 30s", view.times.elapsed);   // the moment of the pause
    now = 30000 + 7200000;                                              // two hours paused
    runner.OnContinue();
    Tick(30000 + 7200000 + 5000, 10.0);
    EXPECT_EQ("Elapsed Time :   0h : 00m : 35s", view.times.elapsed);
}

// Ratios that give no meaningful estimate keep the last texts; past the end reads done.
TEST_F(TaskTimeRun, EstimatesForMeaninglessRatios)
{
    StartAt(0);
    Tick(10000, 50.0);
    const STimeTexts known = view.times;
    const struct
    {
        const char* what;
        double min, max, pos;
    } keep[] = {
        {"no progress yet", 0, 100, 0},
        {"before the start", 0, 100, -3},
        {"empty range", 7, 7, 7},
        {"NaN position", 0, 100, NAN},
    };
    for (const auto& c : keep) {
        SCOPED_TRACE(c.what);
        runner.ProgressMin = c.min;
        runner.ProgressMax = c.max;
        Tick(20000, c.pos);
        EXPECT_EQ(known.remaining, view.times.remaining);
        EXPECT_EQ(known.total, view.times.total);
        EXPECT_EQ("Elapsed Time :   0h : 00m : 20s", view.times.elapsed);
    }
    runner.ProgressMin = 0.0;
    runner.ProgressMax = 100.0;
    Tick(20000, 250.0);
    EXPECT_EQ("Time Remaining :   0h : 00m : 00s", view.times.remaining);
    EXPECT_EQ("Total Time :   0h : 00m : 20s", view.times.total);
}

TEST_F(TaskTimeRun, FinalPictureShowsNothingRemainingAndTotalEqualToElapsed)
{
    StartAt(500);
    Tick(60500, 10.0);
    release = true;
    ASSERT_TRUE(ServeUntil(runner, [&] { return runner.CanClose(); }));
    EXPECT_EQ("Time Remaining :   0h : 00m : 00s", view.times.remaining);
    EXPECT_EQ("Total Time :   0h : 01m : 00s", view.times.total);
    EXPECT_EQ("Elapsed Time :   0h : 01m : 00s", view.times.elapsed);
    EXPECT_EQ("100.00 %", runner.PercentText());
}

TEST_F(TaskTimeRun, EstimatesHiddenWhenShowEstimatesIsClear)
{
    runner.ShowEstimates = 0;
    StartAt(0);
    Tick(83000, 25.0);
    EXPECT_EQ("", view.times.remaining);
    EXPECT_EQ("Elapsed Time :   0h : 01m : 23s", view.times.elapsed);
}

TEST(TaskBar, RatioPercentAndSplit)
{
    const struct
    {
        double min, max, pos;
        const char* percent;
        int split;
    } cases[] = {
        {0, 100, 0, "0.00 %", 0},
        {0, 100, 25, "25.00 %", 50},   // 200 pixels at a quarter: 50 blue
        {0, 999, 423.25, "42.37 %", 85},
        {0, 100, 100, "100.00 %", 200},
        // outside the range the bar is clamped
        {0, 100, 150, "100.00 %", 200},
        {0, 100, -5, "0.00 %", 0},
        {10, 20, NAN, "0.00 %", 0},
        // an empty range (one file, or nothing to read) reads full at its end
        {0, 0, 0, "100.00 %", 200},
    };
    CTaskRunner runner;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        runner.ProgressMin = c.min;
        runner.ProgressMax = c.max;
        runner.ProgressPos = c.pos;
        EXPECT_EQ(c.percent, runner.PercentText());
        EXPECT_EQ(c.split, runner.BarSplitX(0, 200));
    }
}

}   // namespace
