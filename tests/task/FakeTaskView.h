#pragma once
// A CTaskView that records what it is asked to show, for tests that play the front's
// thread themselves. Everything but WakeUp runs on the test's thread.
#include "TaskRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

class CFakeTaskView : public CTaskView
{
public:
    std::string taskName, stepName, boxText, printed;
    std::vector<std::string> taskNames, stepNames;
    STimeTexts times;
    STaskButtons buttons;
    bool animation = false, timer = false, lastScroll = false;
    int draws = 0, closeRequests = 0, titleRestores = 0, logShows = 0;
    std::atomic<int> wakeUps{0};

    void ShowTaskName(const std::string& t) override
    {
        taskName = t;
        taskNames.push_back(t);
    }
    void ShowStepName(const std::string& t) override
    {
        stepName = t;
        stepNames.push_back(t);
    }
    void ShowLog(const std::string& box, const std::string& appended, bool extends, bool scroll) override
    {
        if (extends) {
            EXPECT_EQ(boxText + appended, box) << "a change said to extend the box does not";
        }
        boxText = box;
        printed += appended;
        lastScroll = scroll;
        ++logShows;
    }
    void ShowTimeTexts(const STimeTexts& t) override { times = t; }
    void DrawProgress() override { ++draws; }
    void ShowButtons(const STaskButtons& b) override { buttons = b; }
    void ShowAnimation(bool playing) override { animation = playing; }
    void SetTimerRunning(bool running, uint32_t) override { timer = running; }
    void RestoreMainTitleIfMinimised() override { ++titleRestores; }
    void RequestClose() override { ++closeRequests; }
    void WakeUp() override { ++wakeUps; }
};

// Serves the worker's calls until done() holds; fails the test instead of hanging when
// a deadlock keeps it from ever holding.
inline bool ServeUntil(CTaskRunner& runner, const std::function<bool()>& done)
{
    for (int i = 0; i < 20000; ++i) {
        if (done())
            return true;
        runner.WaitAndServe(1);
    }
    return done();
}

// Runs a lambda as the task procedure: SetTaskProc(RunLambda, &lambda).
using TaskBody = std::function<void(CTaskRunner*)>;
inline void RunLambda(CTaskRunner* task, void* user) { (*static_cast<TaskBody*>(user))(task); }
