// The progress window under a worker that gives lines faster than anyone reads them: how
// often the log box is drawn, and the last picture of a run that ends right after a burst.
#include "LogFile.h"
#include "TaskWindowTestKit.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>

#include <string>

namespace {

// Counts the paints of one widget.
struct SPaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// A burst of steps and lines as fast as the worker makes them (or with a 1 ms sleep after
// every tenth line), then the end at once.
struct SBurstTask
{
    int lines = 0;
    bool paced = false;
};

void BurstProc(CTaskRunner* task, void* user)
{
    const SBurstTask& burst = *static_cast<SBurstTask*>(user);
    task->ProgressMax = burst.lines;
    for (int i = 0; i < burst.lines; ++i) {
        task->SetStepName("Step " + std::to_string(i));
        task->AppendLog("line " + std::to_string(i) + "\r\n");
        task->ProgressPos = i;
        if (burst.paced && i % 10 == 9)
            task->Sleep(1);
    }
    task->SetStepName("Done");
    task->AppendLog("end\r\n");
}

std::string BurstLog(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    return text + "end\r\n";
}

}   // namespace

// Lines that come for a while, hundreds a second, reach the box in a few insertions a
// second, not one each: the box and its scroll bar are drawn a bounded number of times.
TEST_F(TaskWindowTest, ABurstOfLogLinesRepaintsTheBoxABoundedNumberOfTimes)
{
    constexpr int kLines = 3000;
    SBurstTask burst{kLines, true};
    m_task.SetTaskProc(BurstProc, &burst);
    CTaskWindow& window = *MakeWindow();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPlainTextEdit* box = window.GetLogBox();
    QSignalSpy changes(box->document(), &QTextDocument::contentsChange);
    SPaintCounter counter;
    box->viewport()->installEventFilter(&counter);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(window.Start());
    // The window's thread turns as often as it can, so that it could show every line.
    while (!(m_task.CanClose() && !m_task.IsWorkerRunning()) && clock.elapsed() < 20000)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const qint64 ms = clock.elapsed();
    const int bound = 10 + static_cast<int>(ms / 20);   // a few at once, then about 30 a second
    EXPECT_LE(changes.count(), bound) << ms << " ms";
    EXPECT_LE(counter.paints, bound) << ms << " ms";
    EXPECT_EQ("end", box->document()->findBlockByNumber(kLines).text().toStdString());
    box->viewport()->removeEventFilter(&counter);
    window.OnOK();
}

// A run that ends right after a burst shows its last step and line, a full bar and the
// completion view; whether it closes by itself or by Close, the saved log holds every line.
TEST_F(TaskWindowTest, TheLastStepAndLineShowWhenARunEndsRightAfterABurst)
{
    constexpr int kLines = 2000;
    SBurstTask burst{kLines, false};
    for (int closeWhenDone : {0, 1}) {
        SCOPED_TRACE(closeWhenDone);
        CTempFolder folder;
        m_task.Log().SetProgramFolder(folder.Path());
        m_task.SetLogFileName("t.log");
        m_task.SetLogOptions(0, 1, 1000000);
        m_task.SetTaskProc(BurstProc, &burst);
        m_task.CloseWhenDone = closeWhenDone;
        if (closeWhenDone) {
            EXPECT_EQ(kIdCancel, m_task.DoModal());
        } else {
            CTaskWindow* window = Open();
            Finish();
            auto text = [&](int id) { return qobject_cast<QLabel*>(window->GetItem(id))->text().toStdString(); };
            EXPECT_EQ("Done", text(kIdStepName));
            const QPlainTextEdit* box = window->GetLogBox();
            EXPECT_EQ(kLines + 2, box->blockCount());   // the text ends with a line break
            EXPECT_EQ("end", box->document()->findBlockByNumber(kLines).text().toStdString());
            EXPECT_EQ(box->verticalScrollBar()->maximum(), box->verticalScrollBar()->value());
            EXPECT_EQ(window->GetBarRect().width(), CountAlongBar(window, kBlue));
            EXPECT_TRUE(Button(window, kIdOk)->isVisible());
            window->OnOK();
        }
        std::string saved;
        ASSERT_EQ(1, CLogFile::Read(folder.File("t.log"), saved));
        EXPECT_EQ(BurstLog(kLines), saved);
    }
}
