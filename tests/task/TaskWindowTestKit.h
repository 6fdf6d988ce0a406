#pragma once
// The progress window's test fixture: a task that logs its lines and holds until released,
// a task dialog, a window of the test's own, and the helpers that read the window.
#include "Resources.h"
#include "TaskDlg.h"
#include "TaskWindow.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A task that logs its lines, then holds until released. It ignores Abort, as a procedure
// may, so that the window's state after Abort can be seen before the end.
struct SHeldTask
{
    std::vector<std::string> lines;
    std::atomic<bool> release{false};
};

inline void HeldProc(CTaskRunner* task, void* user)
{
    auto* held = static_cast<SHeldTask*>(user);
    for (const std::string& line : held->lines)
        task->AppendLog(line);
    while (!held->release)
        task->Sleep(1);
}

inline bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }

inline QPushButton* Button(CTaskWindow* window, int id) { return qobject_cast<QPushButton*>(window->GetItem(id)); }

inline void Click(CTaskWindow* window, int id) { QTest::mouseClick(Button(window, id), Qt::LeftButton); }

// Pixels of one colour along the bar's top row (the percentage sits lower, in the middle).
inline int CountAlongBar(CTaskWindow* window, QRgb colour)
{
    const QImage image = window->grab().toImage();
    const QRect bar = window->GetBarRect();
    int count = 0;
    for (int x = bar.left(); x <= bar.right(); ++x)
        count += (image.pixel(x, bar.top()) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

inline const QRgb kBlue = qRgb(64, 64, 255);
inline const QRgb kWhite = qRgb(255, 255, 255);

class TaskWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTaskDlg::SetAppMainWindow(nullptr);
        m_task.SetTaskProc(HeldProc, &m_held);
        m_task.CloseWhenDone = 0;
    }
    // A held task keeps its window from closing: release it before any window goes.
    void TearDown() override
    {
        m_held.release = true;
        m_window.reset();
    }

    // A window of the test's own, not yet started.
    CTaskWindow* MakeWindow()
    {
        m_window = std::make_unique<CTaskWindow>(m_task, nullptr, nullptr);
        return m_window.get();
    }

    CTaskWindow* Open()
    {
        CTaskWindow* window = m_task.Create();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    // Lets the task return and waits until the worker's last view calls have been served.
    void Finish()
    {
        m_held.release = true;
        ASSERT_TRUE(WaitFor([&] { return m_task.GetState() == TaskFinished && !m_task.IsWorkerRunning(); }));
        QCoreApplication::processEvents();
    }

    SHeldTask m_held;
    CTaskDlg m_task;
    std::unique_ptr<CTaskWindow> m_window;
};
