// How the progress window ends a run that did not go well, and the box that follows it: a
// run with failed files and an aborted one. A run that went well keeps its classic end
// (the main window tests check it).
#include "DesktopRunKit.h"

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>

namespace fs = std::filesystem;

namespace {

class RunEndTest : public DesktopRunTest
{
protected:
    struct SEnd
    {
        std::string heading;
        std::string step;
        std::string percent;
        QRgb barEnd = 0;   // the colour at the right end of the bar
        std::string log;
    };
    static SEnd SeeEnd(CTaskWindow& window, const CTaskRunner& runner)
    {
        SEnd end;
        end.heading = qobject_cast<QLabel*>(window.GetItem(kIdTaskName))->text().toStdString();
        end.step = qobject_cast<QLabel*>(window.GetItem(kIdStepName))->text().toStdString();
        end.percent = runner.PercentText();
        const QRect bar = window.GetBarRect();
        end.barEnd = window.grab().toImage().pixel(bar.right() - 1, bar.center().y()) & 0xFFFFFF;
        end.log = window.GetLogBox()->toPlainText().toStdString();
        return end;
    }
};

constexpr QRgb kBarBlue = 0x4040FF;
constexpr QRgb kBarWhite = 0xFFFFFF;

// A source that is no WAV file and an output whose name a folder holds: each is named with
// the reason the console would give, the heading counts them, the bar ends full and the
// log keeps its classic lines.
TEST_F(RunEndTest, FailedFilesAreCountedInTheHeadingAndListedWithTheirReasonsAfterTheRun)
{
    const std::string good = WriteWav("in/good.wav", 1, {1, 2, 3});
    const std::string text = temp.File("in/notes.wav");
    WriteFileBytes(text, "just some notes, no audio\n");
    const std::string blocked = WriteWav("in/take.wav", 2, {1, -1, 2, -2});
    const std::string out = temp.File("out") + "/";
    fs::create_directories(out + "take_L.WAV");
    SetSources({good, text, blocked});
    SetDestination(out);

    SEnd end;
    ASSERT_TRUE(RunExtract({}, [&](CTaskWindow& window) { end = SeeEnd(window, dlg->GetTaskDlg()); }));
    EXPECT_EQ("Extraction Ended: 2 Files Failed", end.heading);
    EXPECT_EQ("Done", end.step);
    EXPECT_EQ("100.00 %", end.percent);
    EXPECT_EQ(kBarBlue, end.barEnd);
    EXPECT_NE(std::string::npos, end.log.find("Error When Trying To Load " + text));
    EXPECT_NE(std::string::npos, end.log.find("Error When Trying To Save " + out + "take_L.WAV"));
    EXPECT_NE(std::string::npos, end.log.find("Extraction(s) Ended at "));

    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("2 files failed:\n\n" + text + ": not a RIFF/WAVE file\n" + out + "take_L.WAV: Is a directory",
              messages[0]);
    EXPECT_TRUE(fs::exists(out + "good_M.WAV"));
    EXPECT_TRUE(fs::exists(out + "take_R.WAV"));
}

// Abort: the heading says so, the step text names no file, and the bar stays where the run
// stopped (white at its right end), with no box when nothing failed.
TEST_F(RunEndTest, AnAbortedRunSaysSoAndLeavesTheBarWhereItStopped)
{
    std::vector<std::string> sources;
    for (int i = 0; i < 200; ++i)
        sources.push_back(WriteWav("in/take" + std::to_string(i) + ".wav", 2, std::vector<int>(2000, 7)));
    const std::string out = temp.File("out") + "/";
    fs::create_directories(out);
    SetSources(sources);
    SetDestination(out);

    SEnd end;
    CTaskRunner& runner = dlg->GetTaskDlg();
    // The worker waits for this thread at its first step text, so the pause meets it early.
    ASSERT_TRUE(RunExtract(
        [&](CTaskWindow&) {
            runner.OnPause();
            runner.OnAbort();
        },
        [&](CTaskWindow& window) { end = SeeEnd(window, runner); }));
    EXPECT_EQ("Extraction Aborted", end.heading);
    EXPECT_EQ("Aborted by the user", end.step);
    EXPECT_NE("100.00 %", end.percent);
    EXPECT_EQ(kBarWhite, end.barEnd);
    EXPECT_NE(std::string::npos, end.log.find("*** Extraction(s) Aborted at "));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(fs::exists(out + "take199_L.WAV"));
}

// The outcome's texts, singular and plural, and a long list cut in the box with every
// line in its details.
TEST(RunOutcome, HeadingAndBoxFollowWhatWasReported)
{
    CRunOutcome outcome;
    EXPECT_EQ("", outcome.Heading());
    EXPECT_EQ("", outcome.FailureBox().text);
    outcome.AddFailure("/a/x\n.wav", "not a RIFF/WAVE file");
    EXPECT_EQ("Extraction Ended: 1 File Failed", outcome.Heading());
    EXPECT_EQ("1 file failed:\n\n/a/x?.wav: not a RIFF/WAVE file", outcome.FailureBox().text);
    outcome.SetAborted();
    EXPECT_EQ("Extraction Aborted: 1 File Failed", outcome.Heading());
    for (int i = 0; i < 19; ++i)
        outcome.AddFailure("/o/f" + std::to_string(i), "No space left on device");
    const CRunOutcome::SFailureBox box = outcome.FailureBox();
    EXPECT_EQ(0u, box.text.find("20 files failed:\n\n/a/x?.wav: "));
    EXPECT_NE(std::string::npos, box.text.find("\n... and 8 more (see the details)."));
    EXPECT_EQ(std::string::npos, box.text.find("/o/f11:"));
    EXPECT_NE(std::string::npos, box.details.find("/o/f18: No space left on device\n"));
    outcome.Reset();
    EXPECT_EQ("", outcome.Heading());
}

}   // namespace
