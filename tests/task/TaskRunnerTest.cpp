// The runner's state machine, buttons, pause gate and closing rules, driven from the
// test's thread as a front would drive them.
#include "FakeTaskView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>
#include <thread>

namespace {

// A procedure that spins through safe points until told to stop, and runs ResetAbort
// when asked: the test can then act on the runner while a task is in progress.
struct SControlledTask
{
    // The test's thread stores a value and the worker takes it with exchange(0), so one stored
    // command acts once. A second value stored before the worker's next pass would replace the
    // first.
    std::atomic<int> command{0};   // 1 = ResetAbort, 2 = return
    // Raised after ResetAbort() has returned, so a test that sees it change knows the whole call
    // is over.
    std::atomic<int> resets{0};
    // Counts passes beyond Checkpoint(): it stands still while the worker is held there, which is
    // how a test sees that a pause works.
    std::atomic<long> loops{0};
    // The lambda holds this and the runner gets the address of body, so the object must stay in
    // place until the worker has returned.
    TaskBody body = [this](CTaskRunner* task) {
        for (;;) {
            task->Checkpoint();
            ++loops;
            const int c = command.exchange(0);
            if (c == 1) {
                task->ResetAbort();
                ++resets;
            }
            if (c == 2)
                return;
            std::this_thread::yield();
        }
    };
};

// The two defaults describe a run in progress: Abort in view, Close not. Only rows for a finished
// task pass the last two arguments.
STaskButtons Buttons(bool pause, bool cont, bool abort, bool abortShown = true, bool close = false)
{
    return STaskButtons{pause, cont, abort, abortShown, close};
}

// Walks one run through a table of user actions. Each row starts from the state the row before it
// left, so the rows cannot be reordered or run alone.
TEST(TaskRunner, ButtonsAndStateFollowTheTableThroughARun)
{
    CTaskRunner runner;
    CFakeTaskView view;
    SControlledTask task;
    runner.SetTaskProc(RunLambda, &task.body);
    // Keeps the finished window open, so that the rows after the end can look at the completion
    // view and find no close request.
    runner.CloseWhenDone = 0;
    ASSERT_TRUE(runner.Start(&view));

    struct SStep
    {
        const char* what;
        std::function<void()> act;
        STaskButtons buttons;
        int state;
        int abortFlag;
    };
    // The expected values hold after act has run. The abort flag outlives the end of the task:
    // aborted in one row, it is still 1 in every finished row because only ResetAbort() or a new
    // start clears it here.
    const SStep steps[] = {
        {"run start", [] {}, Buttons(true, false, true), TaskRunning, 0},
        {"paused", [&] { runner.OnPause(); }, Buttons(false, true, true), TaskPaused, 0},
        {"pause again changes nothing", [&] { runner.OnPause(); }, Buttons(false, true, true), TaskPaused, 0},
        {"continued", [&] { runner.OnContinue(); }, Buttons(true, false, true), TaskRunning, 0},
        {"after abort", [&] { runner.OnAbort(); }, Buttons(false, false, false), TaskRunning, 1},
        {"after ResetAbort",
         [&] {
             // The worker must run ResetAbort() itself, so the test serves its calls while it
             // waits. A failed ASSERT leaves only this lambda; the row's checks still run
             // afterwards.
             task.command = 1;
             ASSERT_TRUE(ServeUntil(runner, [&] { return task.resets == 1; }));
         },
         Buttons(true, false, true), TaskRunning, 0},
        {"paused again", [&] { runner.OnPause(); }, Buttons(false, true, true), TaskPaused, 0},
        // Abort while paused lets the worker go on so that it can see the flag
        {"abort while paused", [&] { runner.OnAbort(); }, Buttons(false, false, false), TaskRunning, 1},
        {"finished, CloseWhenDone clear",
         [&] {
             task.command = 2;
             ASSERT_TRUE(ServeUntil(runner, [&] { return !runner.IsWorkerRunning(); }));
         },
         Buttons(false, false, false, false, true), TaskFinished, 1},
        // once finished, the three buttons have no effect
        {"pause after the end", [&] { runner.OnPause(); }, Buttons(false, false, false, false, true), TaskFinished, 1},
        {"continue after the end", [&] { runner.OnContinue(); }, Buttons(false, false, false, false, true),
         TaskFinished, 1},
        {"abort after the end", [&] { runner.OnAbort(); }, Buttons(false, false, false, false, true), TaskFinished, 1},
    };
    for (const SStep& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // Compares both what the view was last told and what the runner answers, so a change of
        // state that was never shown fails too.
        EXPECT_EQ(s.buttons, view.buttons);
        EXPECT_EQ(s.buttons, runner.GetButtons());
        EXPECT_EQ(s.state, runner.GetState());
        EXPECT_EQ(s.abortFlag, runner.AbortRequested);
        // Enter, Escape and close requests only work once the task has finished
        EXPECT_EQ(s.state == TaskFinished, runner.CanClose());
        // Timer and animation follow the state, not the abort flag: they stop on a pause but go on
        // after an abort, while the worker is still on its way out.
        EXPECT_EQ(s.state == TaskRunning, view.timer);
        EXPECT_EQ(s.state == TaskRunning, view.animation);
    }
    // Abort while paused must have opened the gate, and the Pause pressed after the end must not
    // have closed it again.
    EXPECT_FALSE(runner.GetPauseGate().IsClosed());
    EXPECT_EQ(0, view.closeRequests);
    EXPECT_EQ(1, view.titleRestores);
    runner.OnDestroy();
}

TEST(TaskRunner, PauseHoldsTheWorkerAtItsNextSafePointUntilContinue)
{
    CTaskRunner runner;
    CFakeTaskView view;
    SControlledTask task;
    runner.SetTaskProc(RunLambda, &task.body);
    ASSERT_TRUE(runner.Start(&view));
    // Makes sure the worker is really looping before Pause, so that the hold seen next is that of
    // a running task.
    ASSERT_TRUE(ServeUntil(runner, [&] { return task.loops > 0; }));

    runner.OnPause();
    // OnPause() does not stop the worker on the spot; it may still be between two safe points.
    // Only once the gate counts it as held is the loop count steady enough to note.
    ASSERT_TRUE(ServeUntil(runner, [&] { return runner.GetPauseGate().GetHoldCount() == 1; }));
    const long held = task.loops;
    // Goes on serving during the pause, so that a worker let go by the serving itself would show
    // up as a changed count.
    for (int i = 0; i < 20; ++i)
        runner.WaitAndServe(1);
    EXPECT_EQ(held, task.loops);

    runner.OnContinue();
    ASSERT_TRUE(ServeUntil(runner, [&] { return task.loops > held; }));
    task.command = 2;
    ASSERT_TRUE(ServeUntil(runner, [&] { return runner.CanClose(); }));
    runner.OnDestroy();
}

TEST(TaskRunner, CloseWhenDoneAsksForTheCloseAndRunModalEnds)
{
    CTaskRunner runner;
    CFakeTaskView view;
    // Leaves the bar at 40, so the 100 checked below can only have been set by the runner at the
    // end.
    TaskBody body = [](CTaskRunner* task) { task->ProgressPos = 40.0; };
    runner.SetTaskProc(RunLambda, &body);
    runner.RunModal(&view);
    EXPECT_EQ(1, view.closeRequests);
    EXPECT_EQ(TaskFinished, runner.GetState());
    EXPECT_FALSE(runner.IsWorkerRunning());
    EXPECT_DOUBLE_EQ(100.0, runner.ProgressPos);   // the final picture: a full bar
    EXPECT_TRUE(view.buttons.abortShown);          // no completion view when closing
}

TEST(TaskRunner, IdleCloseRequestsAreIgnoredUntilTheTaskHasFinished)
{
    CTaskRunner runner;
    CFakeTaskView view;
    std::atomic<bool> release{false};
    TaskBody body = [&](CTaskRunner* task) {
        while (!release)
            task->Checkpoint();
    };
    runner.SetTaskProc(RunLambda, &body);
    runner.CloseWhenDone = 0;
    int idles = 0;
    // Idle calls 1 to 4 return true while the worker still loops, and the fifth lets it go. With
    // CloseWhenDone clear, it is a true returned after the finish that ends RunModal.
    runner.RunModal(&view, [&] {
        if (++idles == 5)
            release = true;   // five close requests went unanswered before this
        return true;
    });
    EXPECT_GE(idles, 5);
    // The window was ended by the idle answer, so the view itself must not have been asked to
    // close.
    EXPECT_EQ(0, view.closeRequests);
    EXPECT_TRUE(view.buttons.closeShown);
}

TEST(TaskRunner, SecondRunStartsAfreshButKeepsTheMinimumAndNames)
{
    CTaskRunner runner;
    CFakeTaskView view;
    // Moves the fields away from their starting values, so that the second run shows which are set
    // back (position, maximum, abort flag) and which stay (minimum, task name).
    TaskBody body = [](CTaskRunner* task) {
        task->ProgressMin = 5.0;
        task->ProgressMax = 50.0;
        task->ProgressPos = 20.0;
        task->AbortRequested = 1;
        task->SetTaskName("First");
    };
    runner.SetTaskProc(RunLambda, &body);
    runner.RunModal(&view);

    std::atomic<bool> release{false};
    // None of the expected results is -1, so a second body that never ran cannot pass.
    double pos = -1, max = -1, min = -1;
    int abort = -1;
    TaskBody second = [&](CTaskRunner* task) {
        pos = task->ProgressPos;
        max = task->ProgressMax;
        min = task->ProgressMin;
        abort = task->AbortRequested;
        // Holds the task open while the test checks the name shown at the start. The values read
        // above are compared only after the worker has finished.
        while (!release)
            task->Checkpoint();
    };
    runner.SetTaskProc(RunLambda, &second);
    // A fresh view has been told nothing, and the second body sets no name, so "First" must come
    // from what the runner kept.
    CFakeTaskView view2;
    ASSERT_TRUE(runner.Start(&view2));
    EXPECT_EQ("First", view2.taskName);
    release = true;
    ASSERT_TRUE(ServeUntil(runner, [&] { return runner.CanClose(); }));
    runner.OnDestroy();
    EXPECT_EQ(0.0, pos);
    EXPECT_EQ(100.0, max);
    EXPECT_EQ(5.0, min);
    EXPECT_EQ(0, abort);
}

TEST(TaskRunner, OperationsWithoutAWindowOnlyChangeTheFields)
{
    CTaskRunner runner;
    CFakeTaskView view;
    runner.SetTaskName("Before");
    runner.SetStepName("Step before");
    runner.AppendLog("line\r\n");
    runner.RepaintProgress();
    runner.OnPause();   // no worker: nothing happens
    // TaskRunning is also the state of a runner that was never started, so the state alone does
    // not tell that a worker exists.
    EXPECT_EQ(TaskRunning, runner.GetState());
    EXPECT_EQ("line\r\n", runner.GetLogText());

    TaskBody body = [](CTaskRunner*) {};
    runner.SetTaskProc(RunLambda, &body);
    runner.RunModal(&view);
    EXPECT_EQ("Before", view.taskName);
    EXPECT_EQ("Step before", view.stepName);
    EXPECT_EQ("line\r\n", view.boxText);
    // The run is over and the view is detached: the new name must not reach it.
    runner.SetTaskName("After");
    EXPECT_EQ("Before", view.taskName);
}

// The worker's first and final repaint, the log and the names all arrive as calls on
// the front's thread, announced by WakeUp.
TEST(TaskRunner, WorkerCallsReachTheViewOnlyThroughTheFrontThread)
{
    CTaskRunner runner;
    const std::thread::id front = std::this_thread::get_id();
    std::thread::id seen;
    struct SThreadCheckView : CFakeTaskView
    {
        // A pointer, because a local struct cannot use the test's own local variables. It notes
        // the thread of the latest call.
        std::thread::id* seen;
        void ShowStepName(const std::string& t) override
        {
            *seen = std::this_thread::get_id();
            CFakeTaskView::ShowStepName(t);
        }
    } checked;
    checked.seen = &seen;
    TaskBody body = [](CTaskRunner* task) { task->SetStepName("On the worker"); };
    runner.SetTaskProc(RunLambda, &body);
    runner.RunModal(&checked);
    EXPECT_EQ(front, seen);
    EXPECT_EQ("On the worker", checked.stepName);
    EXPECT_GE(checked.wakeUps, 1);
    EXPECT_GE(checked.draws, 2);
}

}   // namespace

// A view that takes the worker's calls sees what a queued view sees, on the worker and
// never at the same time as the front's own use of it (its ticks and idle()).
TEST(TaskRunner, AViewThatTakesWorkerCallsSeesTheSameRunOneCallAtATime)
{
    struct SDirectView : CFakeTaskView
    {
        // Chooses between the two ways of delivery; all else in the two runs is alike, so their
        // records can be compared.
        bool direct = false;
        std::atomic<int> inside{0}, overlaps{0}, onWorker{0};
        // Taken when the view is built, so the views must be built on the thread that later calls
        // RunModal.
        std::thread::id front = std::this_thread::get_id();
        bool TakesWorkerCalls() const override { return direct; }
        void Enter()
        {
            // The counter is 0 when nobody is in the view. If one thread is inside and another
            // enters, fetch_add returns 1 and an overlap is counted.
            if (inside.fetch_add(1) != 0)
                ++overlaps;
            if (std::this_thread::get_id() != front)
                ++onWorker;
            std::this_thread::yield();   // widen the window for an overlap
        }
        void Leave() { --inside; }
        void ShowStepName(const std::string& t) override
        {
            Enter();
            CFakeTaskView::ShowStepName(t);
            Leave();
        }
        void ShowLog(const std::string& box, const std::string& appended, bool extends, bool scroll) override
        {
            Enter();
            CFakeTaskView::ShowLog(box, appended, extends, scroll);
            Leave();
        }
    };
    TaskBody body = [](CTaskRunner* task) {
        task->SetTaskName("Steps");
        for (int i = 0; i < 300; ++i) {
            task->SetStepName("Step " + std::to_string(i));
            task->AppendLog("Line " + std::to_string(i) + "\r\n");
            // Climbs from 0 to 299 / 3, about 99.67, so the bar is never full before the runner's
            // own end.
            task->ProgressPos = i / 3.0;
        }
    };
    SDirectView views[2];
    for (SDirectView& view : views) {
        view.direct = &view == &views[1];
        SCOPED_TRACE(view.direct ? "worker calls" : "queued calls");
        CTaskRunner runner;
        runner.SetTaskProc(RunLambda, &body);
        runner.CloseWhenDone = 0;
        // Stands for the front's own use of the view: entering here would overlap a worker's call
        // if the runner did not keep them apart.
        runner.RunModal(&view, [&] {
            view.Enter();
            view.Leave();
            return true;
        });
        EXPECT_EQ(0, view.overlaps);
        // 300 step names and 300 log lines make 600 calls counted on the worker. The starting step
        // name is shown from the front's thread and does not count.
        EXPECT_EQ(view.direct ? 600 : 0, view.onWorker);
        if (view.direct)
            EXPECT_EQ(0, view.wakeUps);
        else
            EXPECT_GE(view.wakeUps, 600);
        EXPECT_TRUE(view.buttons.closeShown);
        EXPECT_FALSE(view.timer);
    }
    EXPECT_EQ(views[0].stepNames, views[1].stepNames);
    EXPECT_EQ(views[0].taskNames, views[1].taskNames);
    EXPECT_EQ(views[0].printed, views[1].printed);
    EXPECT_EQ(views[0].boxText, views[1].boxText);
}

// The worker's texts and lines are posted: a burst is made without the front's thread
// serving any of it, and it then reaches the view whole and in order, also when Pause
// was pressed while the calls waited. The worker holds at its next safe point meanwhile.
TEST(TaskRunner, PostedCallsKeepTheirOrderAndAPauseWhileTheyWaitHoldsTheWorkerAfterThem)
{
    constexpr int kLines = 500;
    std::atomic<bool> burstDone{false}, release{false};
    TaskBody body = [&](CTaskRunner* task) {
        for (int i = 0; i < kLines; ++i) {
            task->SetStepName("Step " + std::to_string(i));
            task->AppendLog("Line " + std::to_string(i) + "\r\n");
        }
        // Reached only when all 1000 calls have been made, though the front has served none: a
        // call that waited for its answer would stop the worker at the first one.
        burstDone = true;
        while (!release)
            task->Checkpoint();
        task->SetStepName("Last");
    };
    CTaskRunner runner;
    CFakeTaskView view;
    runner.SetTaskProc(RunLambda, &body);
    runner.CloseWhenDone = 0;
    ASSERT_TRUE(runner.Start(&view));
    // Gives up after 20000 sleeps of 100 microseconds, at least 2 seconds, so a blocked worker
    // fails the test instead of hanging it.
    for (int i = 0; i < 20000 && !burstDone; ++i)   // nothing served: a waiting worker never gets here
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_TRUE(burstDone);
    runner.OnPause();
    ASSERT_TRUE(ServeUntil(runner, [&] { return runner.GetPauseGate().GetHoldCount() == 1; }));
    // ServeUntil returns without serving when the worker is already held, so whatever still waits
    // is delivered here.
    runner.ServeViewCalls();

    // The runner shows this name itself at the start, so 501 names are expected: this one and the
    // 500 of the burst.
    std::vector<std::string> steps = {"Working..."};
    std::string lines;
    for (int i = 0; i < kLines; ++i) {
        steps.push_back("Step " + std::to_string(i));
        lines += "Line " + std::to_string(i) + "\r\n";
    }
    EXPECT_EQ(steps, view.stepNames);
    EXPECT_EQ(lines, view.printed);
    EXPECT_EQ(lines, view.boxText);
    EXPECT_EQ(TaskPaused, runner.GetState());
    EXPECT_FALSE(view.timer);

    runner.OnContinue();
    release = true;
    ASSERT_TRUE(ServeUntil(runner, [&] { return runner.CanClose() && !runner.IsWorkerRunning(); }));
    runner.OnDestroy();
    // Posted just before the body returns, so it shows that the end of the worker does not drop
    // calls still waiting.
    EXPECT_EQ("Last", view.stepName);
    EXPECT_TRUE(view.buttons.closeShown);
    EXPECT_EQ(lines, runner.GetLogText());
}
