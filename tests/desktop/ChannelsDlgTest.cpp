// The Channels view: opened from the main window by its key, driven by keys, its choice
// reaching the row and the job; its meters' texts; measuring on the worker, which closing
// the view stops; files it cannot read or measure.
#include "ChannelTableModel.h"
#include "ChannelsDlg.h"
#include "DesktopRunKit.h"
#include "MeasureProgressBar.h"
#include "PolyTake.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTableView>
#include <QToolTip>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

SChannelLevel Level(double peak, double rms, bool silent = false, int sameAs = -1)
{
    SChannelLevel level;
    level.peak = peak;
    level.rms = rms;
    level.silent = silent;
    level.sameAs = sameAs;
    return level;
}

const std::vector<SChannelLevel> kTakeLevels = {
    Level(std::pow(10.0, -6.2 / 20), std::pow(10.0, -21.0 / 20)),
    Level(0.0, 0.0, true),
    Level(std::pow(10.0, -6.2 / 20), std::pow(10.0, -21.0 / 20), false, 0),
    Level(1.0, std::pow(10.0, -3.0 / 20)),
};

// Measures by handing back levels after telling of two blocks.
LevelMeasureFunction Measured(std::vector<SChannelLevel> result)
{
    return [result](const std::string&, std::vector<SChannelLevel>& levels,
                    const std::function<bool(uint64_t, uint64_t)>& progress, std::string&) {
        if (!progress(1, 2) || !progress(2, 2))
            return false;
        levels = result;
        return true;
    };
}

struct SMeterCase
{
    SChannelLevel level;
    const char* name;
    const char* text;
};

TEST(ChannelMeterText, SaysTheChannelItsNameItsLevelsAndMarks)
{
    const SMeterCase cases[] = {
        {kTakeLevels[0], "Boom", "channel 3, Boom, peak -6.2 dB, RMS -21.0 dB"},
        {kTakeLevels[0], "", "channel 3, peak -6.2 dB, RMS -21.0 dB"},
        // silence has no decibels
        {kTakeLevels[1], "FL", "channel 3, FL, peak -inf dB, RMS -inf dB, silent"},
        // the lower channel counts from 1, as the rows do
        {kTakeLevels[2], "Lav", "channel 3, Lav, peak -6.2 dB, RMS -21.0 dB, same as 1"},
        {Level(0.0, 0.0, true, 1), "", "channel 3, peak -inf dB, RMS -inf dB, silent, same as 2"},
        {kTakeLevels[3], "", "channel 3, peak 0.0 dB, RMS -3.0 dB"},
    };
    for (const SMeterCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, CChannelTableModel::MeterText(3, c.name, &c.level, "measuring").toStdString());
    }
    EXPECT_EQ("channel 2, Boom, measuring", CChannelTableModel::MeterText(2, "Boom", nullptr, "measuring").toStdString());
}

class ChannelsDlgTest : public DesktopRunTest
{
protected:
    // A four-track take whose iXML names its tracks, listed, with the cursor on it.
    std::string ListTake()
    {
        const std::string path = temp.File("take.wav");
        WriteFileBytes(path, MakePolyTake({"Boom", "Lav 1", "Lav 2", "Spare"}).File(false, false));
        SetSources({path});
        return path;
    }
    // Opens the view with Ctrl+K from the focused list; inView runs once it shows.
    void OpenView(std::function<void(CChannelsDlg&)> inView)
    {
        bool shown = false;
        WhenShown([] { return qobject_cast<CChannelsDlg*>(QApplication::activeModalWidget()); },
                  [&](QWidget* widget) {
                      auto* view = qobject_cast<CChannelsDlg*>(widget);
                      EXPECT_TRUE(QTest::qWaitForWindowActive(view));
                      shown = true;
                      inView(*view);
                  });
        dlg->activateWindow();   // the platform leaves it inactive after a dialog closes
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        dlg->GetSourceList().setFocus();
        QTest::keyClick(&dlg->GetSourceList(), Qt::Key_K, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
        EXPECT_TRUE(shown);
    }
    static QString Cell(const CChannelsDlg& view, int row, int column, int role = Qt::DisplayRole)
    {
        return view.GetModel()->index(row, column).data(role).toString();
    }
    static bool Checked(const CChannelsDlg& view, int row)
    {
        return view.GetModel()->index(row, CChannelTableModel::NumberColumn).data(Qt::CheckStateRole).toInt() ==
            Qt::Checked;
    }
    std::string ToolTip(int row)
    {
        QWidget* viewport = dlg->GetSourceList().viewport();
        const QPoint at(4, row * dlg->GetSourceList().GetRowHeight() + 2);
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &help);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    }
};

// Ctrl+K, the rows with their names and measured meters, Down and Space to leave out
// channels 2 and 3, Enter; the row's tool tip, a view opened again, and the run.
TEST_F(ChannelsDlgTest, TheViewIsDrivenByKeysAndItsChoiceReachesTheRowAndTheJob)
{
    const std::string take = ListTake();
    dlg->SetLevelMeasureFunction(Measured(kTakeLevels));
    EXPECT_EQ("", ToolTip(0));
    OpenView([](CChannelsDlg& view) {
        EXPECT_EQ(4u, view.GetChannelCount());
        EXPECT_TRUE(view.GetTable()->hasFocus());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view.IsMeasuring() && view.GetProgressBar()->GetRatio() == 1.0; }));
        EXPECT_EQ("Boom", Cell(view, 0, CChannelTableModel::NameColumn).toStdString());
        EXPECT_EQ("Lav 2", Cell(view, 2, CChannelTableModel::NameColumn).toStdString());
        EXPECT_EQ("channel 1, Boom, peak -6.2 dB, RMS -21.0 dB",
                  Cell(view, 0, CChannelTableModel::LevelColumn, Qt::AccessibleTextRole).toStdString());
        EXPECT_EQ("silent", Cell(view, 1, CChannelTableModel::MarksColumn).toStdString());
        EXPECT_EQ("same as 1", Cell(view, 2, CChannelTableModel::MarksColumn).toStdString());
        for (int row = 0; row < 4; ++row)
            EXPECT_TRUE(Checked(view, row));
        QTest::keyClick(view.GetTable(), Qt::Key_Down);
        QTest::keyClick(view.GetTable(), Qt::Key_Right);   // Space counts wherever the cursor is in the row
        QTest::keyClick(view.GetTable(), Qt::Key_Space);
        QTest::keyClick(view.GetTable(), Qt::Key_Down);
        QTest::keyClick(view.GetTable(), Qt::Key_Space);
        EXPECT_EQ((std::vector<uint32_t>{1, 4}), view.GetChosenChannels());
        QTest::keyClick(view.GetTable(), Qt::Key_Return);
    });
    EXPECT_EQ((std::vector<uint32_t>{1, 4}), dlg->GetSourceList().GetItemChannels(0));
    EXPECT_EQ("2 of 4 channels chosen", ToolTip(0));

    // Opened again it shows the choice; Choose None leaves nothing to OK, and Escape leaves
    // the choice as it was.
    OpenView([](CChannelsDlg& view) {
        EXPECT_TRUE(Checked(view, 0) && !Checked(view, 1) && !Checked(view, 2) && Checked(view, 3));
        QTest::keyClick(&view, Qt::Key_N, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.GetChosenChannels().empty(); }, 5000));
        QTest::keyClick(view.GetTable(), Qt::Key_Return);   // OK cannot be pressed
        EXPECT_TRUE(view.isVisible());
        QTest::keyClick(view.GetTable(), Qt::Key_Escape);
    });
    EXPECT_EQ((std::vector<uint32_t>{1, 4}), dlg->GetSourceList().GetItemChannels(0));

    // The destination check names only the outputs the choice writes, and the run writes
    // only those.
    SetDestination(temp.File("out/"));
    std::filesystem::create_directories(temp.File("out"));
    WriteFileBytes(temp.File("out/take_1.WAV"), "old");
    WriteFileBytes(temp.File("out/take_2.WAV"), "old");
    EXPECT_TRUE(RunExtract());
    EXPECT_EQ((std::vector<uint32_t>{1, 4}), dlg->GetItemChannels(0));
    ASSERT_EQ(1u, asked.size());
    EXPECT_NE(std::string::npos, asked[0].text.find("take_1.WAV"));
    EXPECT_EQ(std::string::npos, asked[0].text.find("take_2.WAV"));
    EXPECT_NE("old", ReadFileBytes(temp.File("out/take_1.WAV")));
    EXPECT_EQ("old", ReadFileBytes(temp.File("out/take_2.WAV")));
    EXPECT_FALSE(std::filesystem::exists(temp.File("out/take_3.WAV")));
    EXPECT_TRUE(std::filesystem::exists(temp.File("out/take_4.WAV")));
}

// The view opens at once and shows the measuring's progress; closing it stops the worker
// at its next block, and nothing arrives afterwards.
TEST_F(ChannelsDlgTest, ClosingTheViewStopsTheMeasuring)
{
    ListTake();
    std::atomic<bool> stopped{false};
    std::atomic<int> blocks{0};
    const LevelMeasureFunction endless = [&](const std::string&, std::vector<SChannelLevel>& levels,
                                             const std::function<bool(uint64_t, uint64_t)>& progress, std::string&) {
        for (uint64_t block = 1;; ++block) {
            ++blocks;
            if (!progress(std::min<uint64_t>(block, 999), 1000)) {
                stopped = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        levels = kTakeLevels;
        return true;
    };
    auto view = std::make_unique<CChannelsDlg>(dlg->GetSourceList().GetItemEntry(0), dlg.get(), endless);
    view->show();
    EXPECT_TRUE(view->IsMeasuring());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->GetProgressBar()->GetRatio() > 0.0; }, 5000));
    EXPECT_EQ("channel 1, Boom, measuring",
              Cell(*view, 0, CChannelTableModel::LevelColumn, Qt::AccessibleTextRole).toStdString());
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClick(view->GetTable(), Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(view->IsMeasuring());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    const int seen = blocks;
    QTest::qWait(50);
    EXPECT_EQ(seen, blocks.load());
    view.reset();   // the window can go while a hand-over would be queued
}

// What cannot be measured says why; what cannot be read has no rows.
TEST_F(ChannelsDlgTest, AFileThatCannotBeMeasuredOrReadSaysWhy)
{
    ListTake();
    const LevelMeasureFunction failing = [](const std::string&, std::vector<SChannelLevel>&,
                                            const std::function<bool(uint64_t, uint64_t)>&, std::string& reason) {
        reason = "Input/output error";
        return false;
    };
    CChannelsDlg view(dlg->GetSourceList().GetItemEntry(0), dlg.get(), failing);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.IsMeasuring() && view.GetStatusText().contains("error"); }, 5000));
    EXPECT_EQ("Can't measure the levels: Input/output error", view.GetStatusText().toStdString());
    EXPECT_EQ("channel 4, Spare, not measured",
              Cell(view, 3, CChannelTableModel::LevelColumn, Qt::AccessibleTextRole).toStdString());

    SetSources({temp.File("missing.wav")});
    CChannelsDlg missing(dlg->GetSourceList().GetItemEntry(0), dlg.get(), Measured(kTakeLevels));
    EXPECT_EQ(0, missing.GetModel()->rowCount());
    EXPECT_EQ("Can't read the file: No such file or directory", missing.GetStatusText().toStdString());
    EXPECT_FALSE(missing.IsMeasuring());
}

}   // namespace
