#include "SplitterApp.h"

#include "MainDlg.h"
#include "QtFileChooser.h"
#include "Resources.h"
#include "TaskDlg.h"

#include <QIcon>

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
    dlg.DoModal();
    CTaskDlg::SetAppMainWindow(nullptr);
    return false;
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
