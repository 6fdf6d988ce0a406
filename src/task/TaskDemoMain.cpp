// task-demo: runs the built-in demo task in the progress window, its only window. The
// window closes itself at the end and the demo's log, "TasksDone.LOG", is then written
// beside this executable.
#include "Resources.h"
#include "TaskDlg.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("task-demo"));
    QApplication::setApplicationVersion(QString::fromLatin1(GetProductVersion()));
    QIcon icon(LoadResIcon(kBigIconId));
    icon.addPixmap(LoadResIcon(kSmallIconId));
    QApplication::setWindowIcon(icon);
    CTaskDlg task;
    task.DoModal();
    return 0;
}
