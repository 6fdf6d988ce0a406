#include "SplitterApp.h"

#include "LogPlace.h"
#include "MainDlg.h"
#include "QtFileChooser.h"
#include "Resources.h"
#include "TaskDlg.h"

#include <QIcon>

#include <cstdio>

namespace {

MessageBoxHook& Hook()
{
    static MessageBoxHook hook;
    return hook;
}

} // namespace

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

QString CSplitterApp::GetTitle()
{
    return ApplicationTitle();
}

bool CSplitterApp::InitInstance()
{
    CMainDlg dlg;
    // The file choosers, the boxes and the progress window belong to it.
    CTaskDlg::SetAppMainWindow(&dlg);
    PrepareMainDlg(dlg, m_startFiles);
    dlg.DoModal();
    CTaskDlg::SetAppMainWindow(nullptr);
    return false;
}

void CSplitterApp::SetStartFiles(std::vector<std::string> paths)
{
    m_startFiles = std::move(paths);
}

void CSplitterApp::PrepareMainDlg(CMainDlg& dlg, const std::vector<std::string>& paths)
{
    // Decided once per run, so that a place that cannot be made is said once.
    const std::string title = GetTitle().toStdString();
    dlg.GetTaskDlg().Log().SetProgramFolder(CLogPlace::Prepare(CLogPlace::ThisProcess(), title.c_str(), stderr));
    if (!paths.empty())
        dlg.OnDropFiles(paths);
}

void AfxMessageBox(const std::string& text, QMessageBox::Icon icon)
{
    const QString caption = CSplitterApp::GetTitle();
    if (Hook()) {
        Hook()(caption.toStdString(), text, icon);
        return;
    }
    QWidget* owner = QApplication::activeWindow();
    if (owner == nullptr)
        owner = CTaskDlg::GetAppMainWindow();
    QMessageBox box(icon, caption, QString::fromStdString(text), QMessageBox::Ok, owner);
    box.exec();
}

void SetMessageBoxHook(MessageBoxHook hook)
{
    Hook() = std::move(hook);
}
