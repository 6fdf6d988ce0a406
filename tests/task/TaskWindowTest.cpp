// The progress window driven with real clicks and keys on the offscreen platform: the bar's
// pixels, the buttons through a run, the keys that may not close it, the log box, the
// Minimize title, and the window closing itself.
#include "AnimateCtrl.h"
#include "LogFile.h"
#include "TaskWindowTestKit.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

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
