// The main window driven with real clicks, keys and drops on the offscreen platform, with
// the file chooser and the message boxes replaced: what the choosers' answers do to the
// list and the edit box, drops, the keys that must and must not close the window, Play and
// Stop on SDL's disk driver, and whole extractions through the progress window.
#include "AboutDlg.h"
#include "ExtractTestKit.h"
#include "FileChooser.h"
#include "LogFile.h"
#include "MainDlg.h"
#include "Resources.h"
#include "SplitterApp.h"
#include "TaskWindow.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;

// Answers each chooser with the next queued answer (none left, or nullopt: cancelled) and
// records what it was asked.
class CFakeChooser : public CFileChooser
{
public:
    std::vector<std::optional<Paths>> answers;
    std::vector<SChooserRequest> requests;
    int reportedErrors = 0;

    bool ChooseFiles(const SChooserRequest& request, SChooserAnswer& answer) override
    {
        return Answer(request, answer);
    }
    bool ChoosePath(const SChooserRequest& request, SChooserAnswer& answer) override { return Answer(request, answer); }
    void ReportError(const std::string&) override { ++reportedErrors; }

private:
    bool Answer(const SChooserRequest& request, SChooserAnswer& answer)
    {
        requests.push_back(request);
        if (answers.empty())
            return false;
        std::optional<Paths> next = answers.front();
        answers.erase(answers.begin());
        if (!next)
            return false;
        answer.paths = *next;
        answer.filterIndex = 2;   // the window must not keep it
        return true;
    }
};

struct SMessage
{
    std::string caption;
    std::string text;
    QMessageBox::Icon icon;
};

bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

// What a run of the progress window showed while it was open.
struct SRunSeen
{
    bool opened = false;
    bool finished = false;
    bool playerClosed = false;
    bool controlsDisabled = false;
    bool dropRefused = false;
    bool stayedOpenOnClose = false;
    std::string taskName;
    std::string logBox;
    Paths jobPaths;   // what the job's source offers once the list was emptied (emptyListDuringRun)
};

class MainDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMessageBoxHook([this](const std::string& caption, const std::string& text, QMessageBox::Icon icon) {
            m_messages.push_back({caption, text, icon});
        });
        OpenWindow();
    }
    void TearDown() override
    {
        CloseWindow();
        SetMessageBoxHook({});
    }

    // A window as the program opens it: the application's main window, nothing added yet
    // in this run of the program.
    void OpenWindow()
    {
        CMainDlg::ResetLastAddPath();
        m_chooser = CFakeChooser();
        m_dlg = std::make_unique<CMainDlg>();
        m_dlg->SetFileChooser(&m_chooser);
        m_dlg->GetTaskDlg().Log().SetProgramFolder(m_temp.Path());
        CTaskDlg::SetAppMainWindow(m_dlg.get());
        m_dlg->show();
        m_dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.get()));
    }
    void CloseWindow()
    {
        CTaskDlg::SetAppMainWindow(nullptr);
        m_dlg.reset();
    }

    QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(m_dlg->GetItem(id)); }
    QLineEdit* Edit() const { return qobject_cast<QLineEdit*>(m_dlg->GetItem(kIdDestFolder)); }
    void Click(int id) { QTest::mouseClick(Button(id), Qt::LeftButton); }

    Paths Rows() const
    {
        Paths rows;
        for (int row = 0; row < m_dlg->GetSourceList().GetItemCount(); ++row)
            rows.push_back(m_dlg->GetSourceList().GetItemPath(row).m_strPath);
        return rows;
    }

    // Drags paths over the list and drops them there, as a file manager would. Returns
    // whether the window took the drag.
    bool Drop(const Paths& paths)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        mime.setUrls(urls);
        QWidget* target = m_dlg->GetSourceList().viewport();
        const QPointF at(target->width() / 2, target->height() / 2);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return enter.isAccepted() && drop.isAccepted();
    }

    std::string WriteWav(const std::string& name, int channels, int bits, uint32_t rate,
                         const std::vector<int>& samples)
    {
        const std::string path = m_temp.File(name);
        fs::create_directories(fs::path(path).parent_path());
        WriteFileBytes(path, MakeWav(channels, bits, rate, samples));
        return path;
    }

    // Presses Extract and, while the progress window is open, records what shows, tries a
    // drop and a close on the main window, waits for the task's end and presses Close.
    SRunSeen RunExtract()
    {
        SRunSeen seen;
        QTimer::singleShot(0, m_dlg.get(), [&] { WatchRun(seen); });
        Click(kIdExtract);
        return seen;
    }
    void WatchRun(SRunSeen& seen)
    {
        CTaskWindow* window = m_dlg->GetTaskDlg().GetWindow();
        if (window == nullptr)
            return;
        seen.opened = true;
        seen.playerClosed = m_dlg->GetPlayer().GetDeviceId() == 0;
        seen.controlsDisabled = !Button(kIdAddFiles)->isEnabled() && !Button(kIdCancel)->isEnabled() &&
            !Edit()->isEnabled() && !m_dlg->GetSourceList().isEnabled() && window->isEnabled() && window->isModal();
        const Paths rows = Rows();
        seen.dropRefused = !Drop({m_temp.File("late.wav")}) && Rows() == rows;
        m_dlg->close();
        seen.stayedOpenOnClose = m_dlg->isVisible();
        if (m_emptyListDuringRun) {   // the window prevents it; a test may still do it
            m_dlg->GetSourceList().SelectAll();
            m_dlg->GetSourceList().RemoveSelected();
            for (int row = 0; row < m_dlg->GetItemCount(); ++row)
                seen.jobPaths.push_back(m_dlg->GetItemPath(row).m_strPath);
        }
        CTaskRunner& runner = m_dlg->GetTaskDlg();
        const auto ended = [&] { return runner.GetState() == TaskFinished && !runner.IsWorkerRunning(); };
        seen.finished = WaitFor(ended);
        if (!seen.finished) {   // never leave the window open: it would hold the test forever
            runner.OnAbort();
            WaitFor(ended);
        }
        QCoreApplication::processEvents();
        if (auto* name = qobject_cast<QLabel*>(window->GetItem(kIdTaskName)))
            seen.taskName = name->text().toStdString();
        seen.logBox = window->GetLogBox()->toPlainText().toStdString();
        QTest::mouseClick(qobject_cast<QPushButton*>(window->GetItem(kIdOk)), Qt::LeftButton);
    }

    bool m_emptyListDuringRun = false;
    CTempFolder m_temp;
    CFakeChooser m_chooser;
    std::unique_ptr<CMainDlg> m_dlg;
    std::vector<SMessage> m_messages;
};

}   // namespace

TEST_F(MainDlgTest, ShowsDialog102WithTheListOverItsPlaceholderAndNoDefaultButton)
{
    EXPECT_EQ("Duosplit", m_dlg->windowTitle().toStdString());
    EXPECT_FALSE(m_dlg->windowIcon().isNull());
    QWidget* frame = m_dlg->GetItem(kIdListFrame);
    ASSERT_NE(nullptr, frame);
    CSourceFileList& list = m_dlg->GetSourceList();
    EXPECT_EQ(frame->geometry().adjusted(2, 2, -2, -2), list.geometry());
    EXPECT_TRUE(list.isVisible());
    EXPECT_EQ(4, list.GetColumnCount());
    // The Add button has the focus; the list is the last stop of the tab order.
    EXPECT_EQ(Button(kIdAddFiles), QApplication::focusWidget());
    EXPECT_EQ(&list, Button(kIdCancel)->nextInFocusChain());
    for (QPushButton* button : m_dlg->findChildren<QPushButton*>())
        EXPECT_FALSE(button->isDefault()) << button->text().toStdString();
    // The list is drawn over the frame: its empty rows are black.
    const QImage image = m_dlg->grab().toImage();
    EXPECT_EQ(qRgb(0, 0, 0), image.pixel(list.geometry().center()) | 0xFF000000);
}

TEST_F(MainDlgTest, AddAppendsTheChosenFilesAndRemembersTheirFolderUnlessNothingWasAdded)
{
    Paths tooMany;
    for (int i = 0; i < 2000; ++i)
        tooMany.push_back("/many/" + std::string(50, 'n') + std::to_string(i) + ".wav");
    struct SCase
    {
        const char* what;
        std::optional<Paths> answer;
        Paths added;
        std::string nextStart;   // where the Add after this one starts
        bool tooMany;
    };
    const SCase cases[] = {
        {"one file", Paths{"/data/one.wav"}, {"/data/one.wav"}, "/data/", false},
        {"several in the chooser's order",
         Paths{"/d/b.wav", "/d/a.wav", "/d/b.wav"},
         {"/d/b.wav", "/d/a.wav", "/d/b.wav"},
         "/d/",
         false},
        {"root folder", Paths{"/x.wav", "/y.wav"}, {"/x.wav", "/y.wav"}, "/", false},
        {"a name with a percent sign", Paths{"/p/100%s.wav"}, {"/p/100%s.wav"}, "/p/", false},
        {"cancelled", std::nullopt, {}, "/keep/", false},
        {"too many", tooMany, {}, "/keep/", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWindow();
        m_messages.clear();
        // A first Add sets the folder; the case's Add; a cancelled Add shows where the next starts.
        m_chooser.answers = {Paths{"/keep/k.wav"}, c.answer, std::nullopt};
        for (int i = 0; i < 3; ++i)
            Click(kIdAddFiles);
        ASSERT_EQ(3u, m_chooser.requests.size());
        Paths expected{"/keep/k.wav"};
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(expected, Rows());
        EXPECT_EQ("", m_chooser.requests[0].startFolder);
        EXPECT_EQ("/keep/", m_chooser.requests[1].startFolder);
        EXPECT_EQ(c.nextStart, m_chooser.requests[2].startFolder);
        for (const SChooserRequest& r : m_chooser.requests) {
            EXPECT_EQ("Add WAV File(s)", r.title);
            EXPECT_EQ(0, r.filterIndex);
            ASSERT_EQ(2u, r.filters.size());
            EXPECT_EQ("Windows WAV Audio File (*.wav)", r.filters[0].text);
            EXPECT_EQ("All Files (*.*)", r.filters[1].text);
        }
        ASSERT_EQ(c.tooMany ? 1u : 0u, m_messages.size());
        if (c.tooMany) {
            EXPECT_EQ("desktop_tests", m_messages[0].caption);
            EXPECT_EQ("Sorry, too many files were selected.\n\nPlease try again and select less files.",
                      m_messages[0].text);
            EXPECT_EQ(QMessageBox::Critical, m_messages[0].icon);
        }
        EXPECT_EQ(0, m_chooser.reportedErrors);
    }
}

TEST_F(MainDlgTest, InsertInTheListOpensAddAndItsFilesJoinTheList)
{
    m_chooser.answers = {Paths{"/in/a.wav", "/in/b.wav"}};
    m_dlg->GetSourceList().setFocus();
    QTest::keyClick(&m_dlg->GetSourceList(), Qt::Key_Insert);
    ASSERT_EQ(1u, m_chooser.requests.size());
    EXPECT_EQ("Add WAV File(s)", m_chooser.requests[0].title);
    EXPECT_EQ((Paths{"/in/a.wav", "/in/b.wav"}), Rows());
}

TEST_F(MainDlgTest, BrowsePutsTheChosenFolderWithItsSeparatorInTheEditBox)
{
    struct SCase
    {
        const char* what;
        const char* typed;
        std::optional<Paths> answer;
        const char* start;
        const char* shown;
    };
    const SCase cases[] = {
        {"empty box, proposed name accepted", "", Paths{"/data/out/Directory"}, "", "/data/out/"},
        {"an existing file picked", "/a/", Paths{"/b/song.wav"}, "/a/", "/b/"},
        {"root folder", "/a/", Paths{"/Directory"}, "/a/", "/"},
        {"no separator at the end: starts in the parent", "/data/in", Paths{"/x/Directory"}, "/data/", "/x/"},
        {"cancelled: the typed text stays", "typed here", std::nullopt, "", "typed here"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_chooser = CFakeChooser();
        m_chooser.answers = {c.answer};
        Edit()->setText(QString::fromUtf8(c.typed));
        Click(kIdBrowseFolder);
        ASSERT_EQ(1u, m_chooser.requests.size());
        const SChooserRequest& r = m_chooser.requests[0];
        EXPECT_EQ("Select Destination Folder", r.title);
        EXPECT_EQ("Directory", r.proposedName);
        EXPECT_EQ(c.start, r.startFolder);
        EXPECT_EQ(c.shown, Edit()->text().toStdString());
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(MainDlgTest, DroppedFoldersAddTheirWavFilesAndFilesJoinAsTheyAre)
{
    const std::string folder = m_temp.File("folder");
    const std::string hollow = m_temp.File("hollow");
    fs::create_directories(hollow + "/sub");
    const std::string wav = WriteWav("b.wav", 1, 16, 8000, {1, 2});
    const std::string deep = WriteWav("folder/sub/deep.WAV", 1, 16, 8000, {3});
    const std::string inner = WriteWav("folder/a.wav", 2, 16, 8000, {1, 2});
    const std::string text = m_temp.File("notes.txt");
    WriteFileBytes(text, "not a sound");
    WriteFileBytes(folder + "/notes.txt", "not a sound");
    m_dlg->GetSourceList().AddFile("/earlier.wav");

    EXPECT_TRUE(Drop({wav, folder, text, hollow + "/"}));
    // A file dropped by name joins whatever it is; a folder gives its WAV files, sorted.
    EXPECT_EQ((Paths{"/earlier.wav", wav, inner, deep, text}), Rows());
    // The folder that gave nothing is named once the drop is over.
    EXPECT_TRUE(m_messages.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_EQ("Nothing was added from:\n" + hollow + "/ : no WAV file in it or its sub-folders", m_messages[0].text);
    EXPECT_EQ(QMessageBox::Information, m_messages[0].icon);

    // Remove takes the selected rows away.
    m_dlg->GetSourceList().SetSelected(0, 1);
    m_dlg->GetSourceList().SetSelected(2, 1);
    Click(kIdRemoveFiles);
    EXPECT_EQ((Paths{wav, deep, text}), Rows());
}

TEST_F(MainDlgTest, EnterNeverClosesTheWindowAndPressesOnlyAFocusedButton)
{
    struct SCase
    {
        const char* what;
        QWidget* focus;
        size_t chooserCalls;
    };
    const SCase cases[] = {
        {"destination edit box", Edit(), 0},
        {"source list", &m_dlg->GetSourceList(), 0},
        {"Add button", Button(kIdAddFiles), 1},
    };
    for (const SCase& c : cases) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(std::string(c.what) + (key == Qt::Key_Enter ? " keypad Enter" : " Return"));
            m_chooser = CFakeChooser();
            c.focus->setFocus();
            QTest::keyClick(c.focus, key);
            EXPECT_TRUE(m_dlg->isVisible());
            EXPECT_EQ(c.chooserCalls, m_chooser.requests.size());
        }
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(MainDlgTest, ExitEscapeAndTheCloseBoxEndTheWindow)
{
    const struct
    {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"Exit", [&] { Click(kIdCancel); }},
        {"Escape in the edit box",
         [&] {
             Edit()->setFocus();
             QTest::keyClick(Edit(), Qt::Key_Escape);
         }},
        {"Escape in the list",
         [&] {
             m_dlg->GetSourceList().setFocus();
             QTest::keyClick(&m_dlg->GetSourceList(), Qt::Key_Escape);
         }},
        {"close box", [&] { m_dlg->close(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWindow();
        c.act();
        EXPECT_FALSE(m_dlg->isVisible());
        EXPECT_EQ(QDialog::Rejected, m_dlg->result());
    }
}

TEST_F(MainDlgTest, PlayShowsWhichFilePlaysUntilStopOrItsEnd)
{
    CWavePlayer& player = m_dlg->GetPlayer();
    CSourceFileList& list = m_dlg->GetSourceList();
    const std::string tone = WriteWav("tone.wav", 1, 16, 8000, std::vector<int>(2000, 1000));   // a quarter second
    const std::string other = WriteWav("other.wav", 2, 16, 8000, std::vector<int>(8000 * 2 * 20, 1000));
    list.AddFile(other);
    list.AddFile(tone);
    const auto shows = [&](const std::string& path) {
        const QString tip = QString::fromStdString(path);
        return Button(kIdPlay)->text() == (path.empty() ? "&Play" : "&Playing") && Button(kIdPlay)->toolTip() == tip &&
            Button(kIdStop)->toolTip() == tip && list.GetPlayingPath() == path;
    };
    EXPECT_TRUE(shows(""));

    list.SetCursorRow(0);
    Click(kIdPlay);
    EXPECT_TRUE(shows(other));
    Click(kIdStop);
    EXPECT_TRUE(shows(""));

    // Played to its end: the window shows it stopped and the device is closed.
    list.SetCursorRow(1);
    Click(kIdPlay);
    EXPECT_TRUE(shows(tone));
    EXPECT_TRUE(WaitFor([&] { return shows("") && player.GetDeviceId() == 0; }));

    // The mark follows the file's row through a sort; Extract stops it.
    list.SetCursorRow(0);
    Click(kIdPlay);
    list.SortByColumn(1);
    EXPECT_TRUE(shows(other));
    list.SelectAll();
    Click(kIdRemoveFiles);
    Click(kIdExtract);
    EXPECT_TRUE(shows(""));
}

TEST_F(MainDlgTest, PlayTakesTheFileAtTheCursorRowAndStopClosesTheDevice)
{
    CWavePlayer& player = m_dlg->GetPlayer();
    Click(kIdPlay);   // an empty list: nothing to play
    EXPECT_EQ(0u, player.GetDeviceId());

    std::vector<int> samples(8000, 1000);
    const std::string wav = WriteWav("tone.wav", 1, 16, 8000, samples);
    m_dlg->GetSourceList().AddFile(m_temp.File("missing.wav"));
    m_dlg->GetSourceList().AddFile(wav);
    CSourceFileList& list = m_dlg->GetSourceList();

    const struct
    {
        const char* what;
        std::function<void()> act;
        bool open;
    } steps[] = {
        {"cursor on a file that cannot be read",
         [&] {
             list.SetCursorRow(0);
             Click(kIdPlay);
         },
         false},
        {"cursor on a WAV file, not selected",
         [&] {
             list.SetCursorRow(1);
             Click(kIdPlay);
         },
         true},
        {"Stop", [&] { Click(kIdStop); }, false},
        {"Play again", [&] { Click(kIdPlay); }, true},
        {"Extract with the rows removed stops first",
         [&] {
             list.SelectAll();
             Click(kIdRemoveFiles);
             Click(kIdExtract);
         },
         false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(s.open, player.GetDeviceId() != 0);
    }
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_EQ("No Files Selected !", m_messages[0].text);
    EXPECT_EQ(QMessageBox::Warning, m_messages[0].icon);
    EXPECT_EQ("desktop_tests", m_messages[0].caption);
    EXPECT_EQ(nullptr, m_dlg->GetTaskDlg().GetWindow());
}

TEST_F(MainDlgTest, AboutButtonOpensTheAboutBox)
{
    bool seen = false;
    QTimer::singleShot(0, m_dlg.get(), [&] {
        auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        seen = about != nullptr;
        if (about)
            about->accept();
    });
    Click(kIdAppAbout);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(m_dlg->isVisible());
}

TEST(MainDlgWithoutPlaceholder, SaysSoAndEndsAtOnce)
{
    std::vector<SMessage> messages;
    SetMessageBoxHook([&](const std::string& caption, const std::string& text, QMessageBox::Icon icon) {
        messages.push_back({caption, text, icon});
    });
    const SDialogTable& full = *FindDialogTable(kMainDialogId);
    std::vector<SDialogControl> controls;
    for (size_t i = 0; i < full.controlCount; ++i)
        if (full.controls[i].id != kIdListFrame)
            controls.push_back(full.controls[i]);
    SDialogTable table = full;
    table.controls = controls.data();
    table.controlCount = controls.size();
    {
        CMainDlg dlg(&table);
        QTimer::singleShot(5000, &dlg, [&] { dlg.done(99); });   // a window that opened anyway
        EXPECT_EQ(kIdCancel, dlg.DoModal());
    }
    SetMessageBoxHook({});
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Can't create source files list control !", messages[0].text);
    EXPECT_EQ(QMessageBox::Warning, messages[0].icon);
}

namespace {

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

}   // namespace

// The whole road: files added, the destination typed, Extract pressed, the progress window
// run to its end and closed; then the program again, whose run continues the log file.
TEST_F(MainDlgTest, ExtractSplitsTheListedFilesAndTheNextRunContinuesTheLog)
{
    const std::string stereo = WriteWav("in/take.wav", 2, 16, 8000, {100, -100, 200, -200, 300, -300});
    const std::string mono = WriteWav("in/voice.wav", 1, 8, 11025, {128, 160, 96});
    const std::string out = m_temp.File("out") + "/";
    fs::create_directories(out);
    m_chooser.answers = {Paths{stereo, mono}};
    Click(kIdAddFiles);
    Edit()->setFocus();
    QTest::keyClicks(Edit(), QString::fromStdString(out));
    m_dlg->GetSourceList().SetCursorRow(0);
    Click(kIdPlay);
    ASSERT_NE(0u, m_dlg->GetPlayer().GetDeviceId());

    const SRunSeen first = RunExtract();
    EXPECT_TRUE(first.opened);
    EXPECT_TRUE(first.finished);
    EXPECT_TRUE(first.playerClosed);
    EXPECT_TRUE(first.controlsDisabled);
    EXPECT_TRUE(first.dropRefused);
    EXPECT_TRUE(first.stayedOpenOnClose);
    EXPECT_EQ("Extracted Left & Right Audio Channels", first.taskName);
    EXPECT_EQ(nullptr, m_dlg->GetTaskDlg().GetWindow());
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_TRUE(Button(kIdAddFiles)->isEnabled());
    EXPECT_TRUE(m_dlg->GetSourceList().isEnabled());
    EXPECT_EQ(out, m_dlg->GetDestFolder());
    EXPECT_TRUE(m_messages.empty());

    uint32_t rate = 0;
    EXPECT_EQ((std::vector<int>{100, 200, 300}), MonoSamples(ReadFileBytes(out + "take_L.WAV"), rate));
    EXPECT_EQ(8000u, rate);
    EXPECT_EQ((std::vector<int>{-100, -200, -300}), MonoSamples(ReadFileBytes(out + "take_R.WAV"), rate));
    const std::vector<int> voice = MonoSamples(ReadFileBytes(out + "voice_M.WAV"), rate);
    ASSERT_EQ(3u, voice.size());   // the 8-bit scale is the audio core's to test
    EXPECT_EQ(0, voice[0]);
    EXPECT_GT(voice[1], 0);
    EXPECT_EQ(-voice[1], voice[2]);
    EXPECT_EQ(11025u, rate);

    const std::string logFile = m_temp.File("Duosplits.LOG");
    std::string log;
    ASSERT_EQ(1, CLogFile::Read(logFile, log));
    EXPECT_EQ(0u, log.find("Extraction(s) Started at "));
    EXPECT_NE(std::string::npos, log.find("        Processed " + stereo + "\r\n"));
    EXPECT_NE(std::string::npos, log.find("        Processed " + mono + "\r\n"));
    EXPECT_NE(std::string::npos, log.find("Extraction(s) Ended at "));

    CloseWindow();
    OpenWindow();
    m_chooser.answers = {Paths{mono}};
    Click(kIdAddFiles);
    Edit()->setText(QString::fromStdString(out));
    const SRunSeen second = RunExtract();
    EXPECT_TRUE(second.finished);
    // The box shows this run only; the file holds the earlier run, then this one.
    EXPECT_EQ(1, Count(second.logBox, "Extraction(s) Started at "));
    EXPECT_EQ(std::string::npos, second.logBox.find(stereo));
    ASSERT_EQ(1, CLogFile::Read(logFile, log));
    EXPECT_EQ(2, Count(log, "Extraction(s) Started at "));
    EXPECT_LT(log.find("Processed " + stereo), log.rfind("Extraction(s) Started at "));
}

// A log that cannot be saved stays as it was, and a box says why once the progress window
// has closed.
TEST_F(MainDlgTest, FailedLogSaveIsSaidAfterTheProgressWindowCloses)
{
    const std::string mono = WriteWav("in/voice.wav", 1, 16, 8000, {1, 2, 3});
    const std::string logFile = m_temp.File("Duosplits.LOG");
    fs::create_directories(logFile);   // a folder where the log goes
    bool windowClosed = false;
    SetMessageBoxHook([&](const std::string& caption, const std::string& text, QMessageBox::Icon icon) {
        windowClosed = m_dlg->GetTaskDlg().GetWindow() == nullptr;
        m_messages.push_back({caption, text, icon});
    });
    m_chooser.answers = {Paths{mono}};
    Click(kIdAddFiles);
    Edit()->setText(QString::fromStdString(m_temp.File("in") + "/"));
    EXPECT_TRUE(RunExtract().finished);
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_EQ("Can't save the log file " + logFile + " : Is a directory", m_messages[0].text);
    EXPECT_TRUE(windowClosed);
    EXPECT_TRUE(fs::is_directory(logFile));
    EXPECT_TRUE(fs::exists(m_temp.File("in/voice_M.WAV")));
}

namespace {

// The pixels of one colour in a part of the list's viewport.
int CountColour(CSourceFileList& list, const QRect& area, QRgb colour)
{
    const QImage image = list.viewport()->grab().toImage();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

}   // namespace

// Tab and Shift+Tab reach the list as the last stop of the tab order; there it shows the
// focus, with the red cursor cell, or in an empty list the red outline of that cell.
TEST_F(MainDlgTest, TabReachesTheListLastAndTheListShowsItsFocus)
{
    CSourceFileList& list = m_dlg->GetSourceList();
    const QRgb red = qRgb(255, 0, 0);
    const QRect firstCell = list.GetCellRect(0, 0);
    const auto tab = [](Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
    };
    ASSERT_EQ(Button(kIdAddFiles), QApplication::focusWidget());
    tab(Qt::ShiftModifier);
    EXPECT_EQ(&list, QApplication::focusWidget());
    // The outline: the cell's edges, not its inside.
    const int outline = CountColour(list, firstCell, red);
    EXPECT_GE(outline, firstCell.width());
    EXPECT_LT(outline, firstCell.width() * firstCell.height() / 2);
    tab(Qt::NoModifier);
    EXPECT_EQ(Button(kIdAddFiles), QApplication::focusWidget());
    EXPECT_EQ(0, CountColour(list, firstCell, red));

    list.AddFile(m_temp.File("a.wav"));
    list.AddFile(m_temp.File("b.wav"));
    std::vector<QWidget*> stops;
    for (int i = 0; i < 9; ++i) {
        tab(Qt::NoModifier);
        stops.push_back(QApplication::focusWidget());
    }
    const std::vector<QWidget*> expected = {
        Button(kIdRemoveFiles), Button(kIdPlay),     Button(kIdStop),   Edit(), Button(kIdBrowseFolder),
        Button(kIdExtract),     Button(kIdAppAbout), Button(kIdCancel), &list};
    EXPECT_EQ(expected, stops);
    // The cursor cell is filled red while the list has the focus; keys reach the list.
    const QRect inside = firstCell.adjusted(0, 0, -1, -1);
    EXPECT_GT(CountColour(list, inside, red), inside.width() * inside.height() / 2);   // under the text
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(1, list.IsSelected(0));
    EXPECT_EQ(1, list.GetCursorRow());
    tab(Qt::NoModifier);
    EXPECT_EQ(0, CountColour(list, list.GetCellRect(1, 0), red));
}

// Acts on the first widget that find gives, looking every few milliseconds for five seconds:
// a menu or a box may open at once or after the event that asks for it has gone round.
void WhenFound(QObject* context, std::function<QWidget*()> find, std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer(context);
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, context, [=] {
        QWidget* found = find();
        if (found == nullptr && elapsed->elapsed() < 5000)
            return;
        timer->stop();
        timer->deleteLater();
        delete elapsed;
        if (found)
            act(found);
    });
    timer->start(10);
}

// The About box from the window's context menu (a right click outside the list) and from
// F1; a right click on the list opens no menu and toggles its row.
TEST_F(MainDlgTest, ContextMenuAndF1OpenTheAboutBox)
{
    std::string menuText;
    int opened = 0;
    const auto acceptAbout = [&] {
        WhenFound(
            m_dlg.get(), [] { return qobject_cast<CAboutDlg*>(QApplication::activeModalWidget()); },
            [&](QWidget* about) {
                ++opened;
                QTest::keyClick(about, Qt::Key_Return);
            });
    };
    const struct
    {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"right click beside the list",
         [&] {
             WhenFound(
                 m_dlg.get(), [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                 [&](QWidget* menu) {
                     menuText = menu->actions().value(0)->text().toStdString();
                     acceptAbout();
                     QTest::keyClick(menu, Qt::Key_Down);
                     QTest::keyClick(menu, Qt::Key_Return);
                 });
             // Through the window, as the platform delivers it: the press makes the menu event.
             QTest::mouseClick(m_dlg->windowHandle(), Qt::RightButton, {}, QPoint(5, m_dlg->height() - 5));
         }},
        {"F1",
         [&] {
             acceptAbout();
             QTest::keyClick(Edit(), Qt::Key_F1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        opened = 0;
        m_dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.get()));
        Edit()->setFocus();
        c.act();
        EXPECT_TRUE(WaitFor([&] { return opened == 1 && QApplication::activeModalWidget() == nullptr; }));
        EXPECT_TRUE(m_dlg->isVisible());
    }
    EXPECT_EQ("&About Duosplit...", menuText);

    CSourceFileList& list = m_dlg->GetSourceList();
    list.AddFile(m_temp.File("a.wav"));
    const QPoint onRow = list.viewport()->mapTo(m_dlg.get(), list.GetCellRect(0, 1).center());
    QTest::mouseClick(m_dlg->windowHandle(), Qt::RightButton, {}, onRow);
    QTest::qWait(50);
    EXPECT_EQ(nullptr, QApplication::activePopupWidget());
    EXPECT_EQ(1, list.IsSelected(0));
}

// The job reads a copy of the paths taken when Extract was pressed, never the list itself.
TEST_F(MainDlgTest, TheJobReadsThePathsAsExtractFoundThem)
{
    const std::string stereo = WriteWav("in/take.wav", 2, 16, 8000, {100, -100});
    const std::string mono = WriteWav("in/voice.wav", 1, 16, 8000, {5});
    const std::string out = m_temp.File("out") + "/";
    fs::create_directories(out);
    m_chooser.answers = {Paths{stereo, mono}};
    Click(kIdAddFiles);
    Edit()->setText(QString::fromStdString(out));
    m_emptyListDuringRun = true;
    const SRunSeen seen = RunExtract();
    EXPECT_TRUE(seen.finished);
    EXPECT_EQ((Paths{stereo, mono}), seen.jobPaths);
    EXPECT_EQ(0, m_dlg->GetSourceList().GetItemCount());
    EXPECT_NE(std::string::npos, seen.logBox.find("Processed " + mono));
    EXPECT_TRUE(fs::exists(out + "voice_M.WAV"));
}
