/*
 * Sets up the application object, runs the main window and shows the program's messages and
 * questions. InitInstance registers the main window as the fallback owner of boxes, prepares it
 * and blocks until it closes. Both kinds of box first look for a hook, kept in a function-local
 * static, and create no widget when one is set.
 */
#include "SplitterApp.h"

#include "LogPlace.h"
#include "MainDlg.h"
#include "QtFileChooser.h"
#include "Resources.h"
#include "TaskDlg.h"

#include <QCheckBox>
#include <QIcon>
#include <QPushButton>

#include <algorithm>

#include <cstdio>

namespace {

MessageBoxHook& Hook()
{
    static MessageBoxHook hook;
    return hook;
}

QuestionHook& AskHook()
{
    static QuestionHook hook;
    return hook;
}

// Over the active window, or the application's main window when none is active.
QWidget* BoxOwner()
{
    QWidget* owner = QApplication::activeWindow();
    return owner != nullptr ? owner : CTaskDlg::GetAppMainWindow();
}

}   // namespace

CSplitterApp::CSplitterApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(GetTitle());
    setApplicationVersion(QString::fromLatin1(GetProductVersion()));
    // Every window without icons of its own (the choosers, the boxes, the progress
    // window) shows the program's.
    QIcon icon(LoadResIcon(kBigIconId));
    icon.addPixmap(LoadResIcon(kSmallIconId));
    setWindowIcon(icon);
}

CSplitterApp::~CSplitterApp() = default;

QString CSplitterApp::GetTitle() { return ApplicationTitle(); }

bool CSplitterApp::InitInstance()
{
    CMainDlg dlg;
    // The file choosers, the boxes and the progress window belong to it.
    CTaskDlg::SetAppMainWindow(&dlg);
    PrepareMainDlg(dlg, m_startFiles);
    dlg.DoModal();
    // The window is a local that is destroyed on return, so the pointer to it is cleared first;
    // otherwise BoxOwner could hand out a dangling owner.
    CTaskDlg::SetAppMainWindow(nullptr);
    return false;
}

// InitInstance reads the list once, before its window shows, so this has to be called earlier; a
// second call replaces the first one's paths.
void CSplitterApp::SetStartFiles(std::vector<std::string> paths) { m_startFiles = std::move(paths); }

void CSplitterApp::PrepareMainDlg(CMainDlg& dlg, const std::vector<std::string>& paths)
{
    // Decided once per run, so that a place that cannot be made is said once.
    const std::string title = GetTitle().toStdString();
    dlg.GetTaskDlg().Log().SetProgramFolder(CLogPlace::Prepare(CLogPlace::ThisProcess(), title.c_str(), stderr));
    if (!paths.empty())
        dlg.OnDropFiles(paths);
}

void AfxMessageBox(const std::string& text, QMessageBox::Icon icon) { AfxMessageBox(text, std::string(), icon); }

void AfxMessageBox(const std::string& text, const std::string& details, QMessageBox::Icon icon)
{
    const QString caption = CSplitterApp::GetTitle();
    if (Hook()) {
        Hook()(caption.toStdString(), details.empty() ? text : text + "\n\n" + details, icon);
        return;
    }
    QMessageBox box(icon, caption, QString::fromStdString(text), QMessageBox::Ok, BoxOwner());
    if (!details.empty())
        box.setDetailedText(QString::fromStdString(details));
    box.exec();
}

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

int AfxQuestion(const SQuestion& question, bool* checked)
{
    // Starts clear and is passed to the hook by reference, so a hook that leaves it alone reports
    // an unticked box.
    bool ticked = false;
    int answer = 0;
    if (AskHook()) {
        answer = AskHook()(CSplitterApp::GetTitle().toStdString(), question, ticked);
    } else {
        QMessageBox box(QMessageBox::Question, CSplitterApp::GetTitle(), QString::fromStdString(question.text),
                        QMessageBox::NoButton, BoxOwner());
        std::vector<QAbstractButton*> buttons;
        for (size_t i = 0; i < question.buttons.size(); ++i) {
            const bool last = i + 1 == question.buttons.size();
            // The last button rejects only when there is another before it; a single button
            // accepts, and is then both the default and the escape button.
            buttons.push_back(box.addButton(QString::fromStdString(question.buttons[i]),
                                            last && i > 0 ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
        }
        if (!buttons.empty()) {
            box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
            // Set explicitly so that Escape and the close box work whatever the buttons' number
            // and roles.
            box.setEscapeButton(buttons.back());
        }
        if (!question.checkText.empty())
            box.setCheckBox(new QCheckBox(QString::fromStdString(question.checkText)));
        box.exec();
        const auto pressed = std::find(buttons.begin(), buttons.end(), box.clickedButton());
        // The answer is the position in question.buttons. A clicked button that is not among them
        // counts as the last: 2 for three buttons, and -1 when the question has none.
        answer = pressed == buttons.end() ? int(buttons.size()) - 1 : int(pressed - buttons.begin());
        ticked = box.checkBox() != nullptr && box.checkBox()->isChecked();
    }
    if (checked != nullptr)
        *checked = ticked;
    return answer;
}

void SetQuestionHook(QuestionHook hook) { AskHook() = std::move(hook); }
