#pragma once
// A main window for the tests of what happens around a run: before it (the destination
// checks), after it (the completion view, the failures box) and between runs (settings).
// The folder chooser answers from a queue, message boxes are recorded, and questions are
// recorded and answered from a queue (the first button when it is empty). Each test
// starts without a settings file.
#include "AppSettings.h"
#include "ExtractTestKit.h"
#include "FileChooser.h"
#include "MainDlg.h"
#include "Resources.h"
#include "SplitterApp.h"
#include "TaskWindow.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Answers each folder chooser with the next queued folder (none left, or nullopt:
// cancelled); Add is always cancelled.
class CQueuedFolderChooser : public CFileChooser
{
public:
    std::vector<std::optional<std::string>> folders;
    int asked = 0;

    bool ChooseFiles(const SChooserRequest&, SChooserAnswer&) override { return false; }
    bool ChoosePath(const SChooserRequest&, SChooserAnswer& answer) override
    {
        ++asked;
        if (folders.empty())
            return false;
        const std::optional<std::string> next = folders.front();
        folders.erase(folders.begin());
        if (!next)
            return false;
        answer.paths = {*next + "/Directory"};
        return true;
    }
    void ReportError(const std::string&) override {}
};

// Runs after each event round until find gives a widget, then act on it (five seconds at most).
inline void WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    auto* tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* found = find();
        if (found == nullptr && ++*tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        delete tries;
        if (found)
            act(found);
    });
    timer->start(10);
}

struct SAsked
{
    std::string text;
    std::vector<std::string> buttons;
    std::string checkText;
};

// An answer to a question: the button's index and the check box's state.
struct SAnswer
{
    int button;
    bool checked = false;
};

class DesktopRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::remove(CAppSettings::FileName().c_str());
        SetMessageBoxHook(
            [this](const std::string&, const std::string& text, QMessageBox::Icon) { messages.push_back(text); });
        SetQuestionHook([this](const std::string&, const SQuestion& question, bool& checked) {
            asked.push_back({question.text, question.buttons, question.checkText});
            if (answers.empty())
                return 0;
            const SAnswer answer = answers.front();
            answers.erase(answers.begin());
            checked = answer.checked;
            return answer.button;
        });
        OpenWindow();
    }
    void TearDown() override
    {
        CloseWindow();
        SetMessageBoxHook({});
        SetQuestionHook([](const std::string&, const SQuestion&, bool&) { return 0; });
        std::remove(CAppSettings::FileName().c_str());
    }

    void OpenWindow()
    {
        dlg = std::make_unique<CMainDlg>();
        dlg->SetFileChooser(&chooser);
        dlg->GetTaskDlg().Log().SetProgramFolder(temp.Path());
        CTaskDlg::SetAppMainWindow(dlg.get());
        dlg->show();
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }
    void CloseWindow()
    {
        CTaskDlg::SetAppMainWindow(nullptr);
        dlg.reset();
    }

    QLineEdit* Edit() const { return qobject_cast<QLineEdit*>(dlg->GetItem(kIdDestFolder)); }
    QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(dlg->GetItem(id)); }

    std::string WriteWav(const std::string& name, int channels, const std::vector<int>& samples)
    {
        const std::string path = temp.File(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFileBytes(path, MakeWav(channels, 16, 8000, samples));
        return path;
    }
    void SetSources(const std::vector<std::string>& paths)
    {
        dlg->GetSourceList().SelectAll();
        dlg->GetSourceList().RemoveSelected();
        for (const std::string& path : paths)
            dlg->GetSourceList().AddFile(path);
    }
    void SetDestination(const std::string& text) { Edit()->setText(QString::fromStdString(text)); }

    // Presses Extract; when the progress window opens, calls whileOpen (if any) with it,
    // waits for the task's end, calls atEnd (if any) and presses Close. Returns whether a
    // run took place.
    bool RunExtract(std::function<void(CTaskWindow&)> whileOpen = {}, std::function<void(CTaskWindow&)> atEnd = {})
    {
        bool opened = false;
        QTimer::singleShot(0, dlg.get(), [&] {
            CTaskWindow* window = dlg->GetTaskDlg().GetWindow();
            if (window == nullptr)
                return;
            opened = true;
            if (whileOpen)
                whileOpen(*window);
            CTaskRunner& runner = dlg->GetTaskDlg();
            const auto ended = [&] { return runner.GetState() == TaskFinished && !runner.IsWorkerRunning(); };
            if (!QTest::qWaitFor(ended, 20000)) {
                runner.OnAbort();
                EXPECT_TRUE(QTest::qWaitFor(ended, 20000));
            }
            QCoreApplication::processEvents();
            if (atEnd)
                atEnd(*window);
            QTest::mouseClick(qobject_cast<QPushButton*>(window->GetItem(kIdOk)), Qt::LeftButton);
        });
        QTest::mouseClick(Button(kIdExtract), Qt::LeftButton);
        QCoreApplication::processEvents();
        return opened;
    }

    CTempFolder temp;
    CQueuedFolderChooser chooser;
    std::unique_ptr<CMainDlg> dlg;
    std::vector<std::string> messages;
    std::vector<SAsked> asked;
    std::vector<SAnswer> answers;
};
