// The progress window driven with real clicks and keys on the offscreen platform: the bar's
// pixels, the buttons through a run, the keys that may not close it, the log box, the
// Minimize title, and the window closing itself.
#include "AnimateCtrl.h"
#include "LogFile.h"
#include "Resources.h"
#include "TaskDlg.h"
#include "TaskWindow.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QElapsedTimer>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A task that logs its lines, then holds until released. It ignores Abort, as a procedure
// may, so that the window's state after Abort can be seen before the end.
struct SHeldTask
{
    std::vector<std::string> lines;
    std::atomic<bool> release{false};
};

void HeldProc(CTaskRunner* task, void* user)
{
    auto* held = static_cast<SHeldTask*>(user);
    for (const std::string& line : held->lines)
        task->AppendLog(line);
    while (!held->release)
        task->Sleep(1);
}

bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 10000); }

QPushButton* Button(CTaskWindow* window, int id) { return qobject_cast<QPushButton*>(window->GetItem(id)); }

void Click(CTaskWindow* window, int id) { QTest::mouseClick(Button(window, id), Qt::LeftButton); }

// Pixels of one colour along the bar's top row (the percentage sits lower, in the middle).
int CountAlongBar(CTaskWindow* window, QRgb colour)
{
    const QImage image = window->grab().toImage();
    const QRect bar = window->GetBarRect();
    int count = 0;
    for (int x = bar.left(); x <= bar.right(); ++x)
        count += (image.pixel(x, bar.top()) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

const QRgb kBlue = qRgb(64, 64, 255);
const QRgb kWhite = qRgb(255, 255, 255);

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

}   // namespace

TEST_F(TaskWindowTest, BarSplitsTwoHundredPixelsAtTheRoundedPoint)
{
    CTaskWindow& window = *MakeWindow();
    QWidget* frame = window.GetItem(kIdBarFrame);
    frame->resize(202, frame->height());   // the bar is the inside of the frame
    ASSERT_TRUE(window.Start());
    window.show();
    ASSERT_EQ(200, window.GetBarRect().width());

    struct SCase
    {
        double pos;
        int blue;
    };
    const SCase cases[] = {{0, 0}, {25, 50}, {100.0 / 3, 67}, {100, 200}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pos);
        m_task.ProgressPos = c.pos;
        m_task.RepaintProgress();
        EXPECT_EQ(c.blue, CountAlongBar(&window, kBlue));
        EXPECT_EQ(200 - c.blue, CountAlongBar(&window, kWhite));
    }
    // The black percentage text is drawn across the middle of the bar.
    const QImage image = window.grab().toImage();
    const QRect bar = window.GetBarRect();
    int dark = 0;
    for (int x = bar.left(); x <= bar.right(); ++x)
        dark += qGray(image.pixel(x, bar.center().y())) < 40;
    EXPECT_GT(dark, 0);
}

TEST_F(TaskWindowTest, BarStartsEmptyAtZeroAndEndsFullAtOneHundred)
{
    CTaskWindow* window = Open();
    const int width = window->GetBarRect().width();
    EXPECT_EQ("0.00 %", m_task.PercentText());
    EXPECT_EQ(width, CountAlongBar(window, kWhite));
    Finish();
    EXPECT_EQ("100.00 %", m_task.PercentText());
    EXPECT_EQ(width, CountAlongBar(window, kBlue));
}

// A screen reader finds the window named after its task, the bar as a progress bar whose
// value is the percentage it shows, and a name on the log and the animation.
TEST_F(TaskWindowTest, AssistiveTechnologyReadsTheTaskTheBarsValueAndTheNames)
{
    CTaskWindow* window = Open();
    m_task.SetTaskName("Extracting Left && Right Audio Channels");
    QAccessibleInterface* top = QAccessible::queryAccessibleInterface(window);
    ASSERT_NE(nullptr, top);
    EXPECT_EQ("Extracting Left & Right Audio Channels", top->text(QAccessible::Name).toStdString());
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window->GetItem(kIdBarFrame));
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(QAccessible::ProgressBar, bar->role());
    EXPECT_EQ("Progress", bar->text(QAccessible::Name).toStdString());
    QAccessibleValueInterface* value = bar->valueInterface();
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(0.0, value->minimumValue().toDouble());
    EXPECT_EQ(100.0, value->maximumValue().toDouble());
    struct SCase
    {
        double pos;
        double percent;
        const char* text;
    };
    const SCase cases[] = {{0, 0, "0.00 %"}, {25, 25, "25.00 %"}, {200.0 / 3, 100.0 * 2 / 3, "66.67 %"}};
    m_task.ProgressMax = 100;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pos);
        m_task.ProgressPos = c.pos;
        EXPECT_DOUBLE_EQ(c.percent, value->currentValue().toDouble());
        EXPECT_EQ(c.text, bar->text(QAccessible::Value).toStdString());
    }
    for (int id : {kIdLogBox, kIdTaskClip})
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(window->GetItem(id))->text(QAccessible::Name).isEmpty())
            << id;
}

TEST_F(TaskWindowTest, ButtonsFollowPauseContinueAbortAndFinish)
{
    CTaskWindow* window = Open();
    CAnimateCtrl* clip = window->GetAnimation();
    struct SStep
    {
        const char* what;
        std::function<void()> act;
        bool pause, cont, abortEnabled, abortShown, closeShown, animating;
    };
    const SStep steps[] = {
        {"start", [] {}, true, false, true, true, false, true},
        {"paused", [&] { Click(window, kIdPause); }, false, true, true, true, false, false},
        {"continued", [&] { Click(window, kIdContinue); }, true, false, true, true, false, true},
        {"paused again", [&] { Click(window, kIdPause); }, false, true, true, true, false, false},
        {"aborted while paused", [&] { Click(window, kIdAbort); }, false, false, false, true, false, true},
        {"finished", [&] { Finish(); }, false, false, false, false, true, false},
    };
    for (const SStep& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(s.pause, Button(window, kIdPause)->isEnabled());
        EXPECT_EQ(s.cont, Button(window, kIdContinue)->isEnabled());
        EXPECT_EQ(s.abortEnabled, Button(window, kIdAbort)->isEnabled());
        EXPECT_EQ(s.abortShown, Button(window, kIdAbort)->isVisible());
        EXPECT_EQ(s.closeShown, Button(window, kIdOk)->isVisible());
        EXPECT_TRUE(Button(window, kIdMinimize)->isEnabled());
        EXPECT_EQ(s.animating, clip->isVisible());
        EXPECT_EQ(s.animating, clip->IsPlaying());
    }
    EXPECT_EQ(1, int(m_task.AbortRequested));
}

// While the task runs nothing closes the window; once it has finished, Escape and close
// requests end it with the cancel result, Enter and the Close button with OK.
TEST_F(TaskWindowTest, ClosesOnlyAfterTheTaskHasFinished)
{
    struct SCase
    {
        const char* what;
        std::function<void(CTaskWindow*)> act;
        int result;
    };
    const SCase cases[] = {
        {"Escape", [](CTaskWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }, kIdCancel},
        {"Enter",
         [](CTaskWindow* w) {
             w->GetLogBox()->setFocus();
             QTest::keyClick(w->GetLogBox(), Qt::Key_Return);
         },
         kIdOk},
        {"close request", [](CTaskWindow* w) { w->close(); }, kIdCancel},
        {"Close button",
         [](CTaskWindow* w) {
             if (Button(w, kIdOk)->isVisible())
                 Click(w, kIdOk);
         },
         kIdOk},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_held.release = false;
        CTaskWindow* window = Open();
        c.act(window);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->IsDestroyed());
        Finish();
        c.act(window);
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(window->IsDestroyed());
        EXPECT_EQ(c.result, window->result());
    }
}

// Abort took the focus with its click; when it goes away the Close button takes it over,
// so Enter then closes the window rather than pressing Minimize.
TEST_F(TaskWindowTest, EnterAfterAbortAndFinishCloses)
{
    CTaskWindow* window = Open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Click(window, kIdAbort);
    Finish();
    ASSERT_EQ(Button(window, kIdOk), QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(kIdOk, window->result());
}

TEST_F(TaskWindowTest, ClosesItselfWhenDoneAndModalRunReturnsCancel)
{
    m_task.CloseWhenDone = 1;
    m_held.release = true;
    m_held.lines = {"only line\r\n"};
    EXPECT_EQ(kIdCancel, m_task.DoModal());
    EXPECT_EQ(nullptr, m_task.GetWindow());
    EXPECT_EQ(TaskFinished, m_task.GetState());
    EXPECT_EQ("only line\r\n", m_task.GetLogText());
}

// The box starts with the earlier log whatever ShowOldLog says; each line then shows the
// text the option chooses, added at the end when the box already holds the start of it.
TEST_F(TaskWindowTest, LogBoxShowsTheOldLogAtStartThenFollowsTheOption)
{
    struct SCase
    {
        int showOld;
        const char* finalText;
        int replacements;
    };
    const SCase cases[] = {{1, "old\n1\n2\n", 0}, {0, "1\n2\n", 1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.showOld);
        CTempFolder folder;
        ASSERT_EQ(1, CLogFile::Write(folder.File("t.log"), "old\r\n"));
        m_task.Log().SetProgramFolder(folder.Path());
        m_task.SetLogFileName("t.log");
        m_task.SetLogOptions(c.showOld, 0, 1000);
        m_held.lines = {"1\r\n", "2\r\n"};
        m_held.release = false;

        CTaskWindow& window = *MakeWindow();
        QPlainTextEdit* box = window.GetLogBox();
        EXPECT_TRUE(box->isReadOnly());
        QSignalSpy changes(box->document(), &QTextDocument::contentsChange);
        ASSERT_TRUE(window.Start());
        ASSERT_TRUE(WaitFor([&] { return m_task.GetLogText() == "1\r\n2\r\n"; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(c.finalText, box->toPlainText().toStdString());
        int replacements = 0;
        for (const QList<QVariant>& change : changes)
            replacements += change.at(1).toInt() > 0;   // characters removed
        EXPECT_EQ(c.replacements, replacements);
        m_held.release = true;
        Finish();
        window.OnOK();
    }
}

TEST_F(TaskWindowTest, EachLineBringsTheEndOfTheLogIntoView)
{
    for (int i = 0; i < 60; ++i)
        m_held.lines.push_back("line " + std::to_string(i) + "\r\n");
    CTaskWindow* window = Open();
    ASSERT_TRUE(WaitFor([&] { return window->GetLogBox()->blockCount() > 60; }));
    const QScrollBar* bar = window->GetLogBox()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->maximum(), bar->value());
}

TEST_F(TaskWindowTest, MinimiseShowsThePercentageInTheMainWindowTitle)
{
    QWidget main;
    struct SRelease
    {
        SHeldTask& held;
        ~SRelease() { held.release = true; }
    } release{m_held};
    main.setWindowTitle("Duosplit");
    main.show();
    CTaskDlg::SetAppMainWindow(&main);
    CTaskWindow* window = Open();
    const auto title = [&] { return main.windowTitle().toStdString(); };

    Click(window, kIdMinimize);
    EXPECT_TRUE(main.isMinimized());
    EXPECT_TRUE(window->isMinimized());
    m_task.ProgressPos = 42.37;
    m_task.RepaintProgress();
    EXPECT_EQ("42.37 % Duosplit", title());

    Click(window, kIdMinimize);   // already minimised: the plain title is still the one kept
    EXPECT_EQ("Duosplit", m_task.MainTitle);

    window->OnActivateApp();
    EXPECT_FALSE(main.isMinimized());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ("Duosplit", title());

    Click(window, kIdMinimize);
    m_task.ProgressPos = 50;
    m_task.RepaintProgress();
    EXPECT_EQ("50.00 % Duosplit", title());
    main.showNormal();   // restored by the window manager, before any activation
    EXPECT_EQ("Duosplit", title());
    EXPECT_FALSE(window->isMinimized());

    Click(window, kIdMinimize);
    Finish();   // the end puts the plain title back; the window stays down
    EXPECT_EQ("Duosplit", title());
    EXPECT_TRUE(main.isMinimized());
    CTaskDlg::SetAppMainWindow(nullptr);
}

TEST_F(TaskWindowTest, StaticTextsShowDoubledAmpersandsOnceAndLoneOnesAsTheyAre)
{
    m_task.SetTaskName("Extract Left && Right Audio Channels");
    m_task.SetStepName("A && B");
    CTaskWindow* window = Open();
    auto text = [&](int id) { return qobject_cast<QLabel*>(window->GetItem(id))->text().toStdString(); };
    EXPECT_EQ("Extract Left & Right Audio Channels", text(kIdTaskName));
    EXPECT_EQ("A & B", text(kIdStepName));
    // A path in a step name keeps its lone ampersands, however they stand.
    const struct
    {
        const char* step;
        const char* shown;
    } cases[] = {
        {"Loading /in/Rock & Roll.wav", "Loading /in/Rock & Roll.wav"},
        {"Loading /in/R&B.wav", "Loading /in/R&B.wav"},
        {"Loading /in/end&", "Loading /in/end&"},
        {"Loading /in/\xc3\xa9t\xc3\xa9 & more.wav", "Loading /in/\xc3\xa9t\xc3\xa9 & more.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        m_task.SetStepName(c.step);
        EXPECT_EQ(c.shown, text(kIdStepName));
    }
}

// Enter is never a press of Minimize, Pause, Continue or Abort, wherever the focus stands;
// Space on a focused button still presses it. At the end the Close button takes the focus
// and is the default, so Enter closes the window.
TEST_F(TaskWindowTest, EnterPressesNoTaskButtonAndClosesTheFinishedWindow)
{
    CTaskWindow* window = Open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const auto focusOn = [&](int id) {
        for (int i = 0; i < 12 && QApplication::focusWidget() != Button(window, id); ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
        return QApplication::focusWidget() == Button(window, id);
    };
    const auto enter = [&] {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
    };
    EXPECT_EQ(Button(window, kIdMinimize), QApplication::focusWidget());
    for (int id : {kIdMinimize, kIdPause, kIdAbort}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(focusOn(id));
        enter();
        EXPECT_FALSE(window->isMinimized());
        EXPECT_EQ(TaskRunning, m_task.GetState());
        EXPECT_EQ(0, int(m_task.AbortRequested));
        EXPECT_TRUE(window->isVisible());
    }
    ASSERT_TRUE(focusOn(kIdPause));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(TaskPaused, m_task.GetState());
    ASSERT_TRUE(focusOn(kIdContinue));
    enter();
    EXPECT_EQ(TaskPaused, m_task.GetState());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(TaskRunning, m_task.GetState());

    ASSERT_TRUE(focusOn(kIdMinimize));
    Finish();
    QPushButton* close = Button(window, kIdOk);
    EXPECT_EQ(close, QApplication::focusWidget());
    EXPECT_TRUE(close->isDefault());
    for (QPushButton* button : window->findChildren<QPushButton*>())
        EXPECT_EQ(button == close, button->isDefault()) << button->text().toStdString();
    // Enter from another button closes it too.
    ASSERT_TRUE(focusOn(kIdMinimize));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(kIdOk, window->result());
}

// A step name too long for its line keeps its start (the action) and its end (the file),
// with "…" in between. The tool tip always holds the whole current step, and a tip on
// screen follows the steps instead of keeping an earlier file's path.
TEST_F(TaskWindowTest, LongStepNamesLoseTheirMiddleAndTheToolTipHoldsTheCurrentWholeText)
{
    CTaskWindow* window = Open();
    auto* step = qobject_cast<QLabel*>(window->GetItem(kIdStepName));
    ASSERT_NE(nullptr, step);
    const std::string longName =
        "Saving Left Audio Part To /a/long/path/" + std::string(200, 'd') + "/Rock & Roll_L.WAV";
    struct SCase
    {
        std::string step;
        bool cut;
    };
    const SCase cases[] = {{longName, true}, {"Saving Left Audio Part To /out/a_L.WAV", false}, {longName + "x", true}};
    QTest::mouseMove(step, step->rect().center());
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.step);
        m_task.SetStepName(c.step);
        const QString full = QString::fromStdString(c.step);
        const QString shown = step->text();
        EXPECT_LE(step->fontMetrics().horizontalAdvance(shown), step->contentsRect().width());
        EXPECT_EQ(full, step->toolTip());
        EXPECT_EQ(full, step->accessibleName());
        if (c.cut) {
            EXPECT_TRUE(shown.startsWith("Saving Left Audio Part To /a/")) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QChar(0x2026)));
        } else {
            EXPECT_EQ(full, shown);
        }
        // The pointer rests on the line: the tip shows, and it stays on screen for the next step.
        if (!QToolTip::isVisible()) {
            QHelpEvent help(QEvent::ToolTip, step->rect().center(), step->mapToGlobal(step->rect().center()));
            QApplication::sendEvent(step, &help);
            EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }, 3000));
        }
        EXPECT_EQ(full, QToolTip::text());
    }
    QToolTip::hideText();
}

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
