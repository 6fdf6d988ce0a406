#pragma once
// CTaskDlg: the task runner with its desktop face. It is a CTaskRunner (task procedures
// and the main window use its fields and operations directly) that shows each run in a
// new progress window (CTaskWindow, dialog 136), modal, frameless and centred on the
// screen.
//
// The application's main window (SetAppMainWindow) is the progress window's owner: it is
// minimised with it and shows the percentage in its title while minimised. Without one,
// the progress window plays that part itself (a program whose only window it is).
#include "TaskRunner.h"

#include <QPointer>

class CTaskWindow;
class QWidget;

class CTaskDlg : public CTaskRunner
{
public:
    // parent: the progress window's owner; null (as the main window passes): the
    // application's main window.
    explicit CTaskDlg(QWidget* parent = nullptr);
    ~CTaskDlg() override;

    // Runs one task: opens a new progress window, starts the worker and returns when the
    // window has closed: kIdOk (Close button or Enter) or kIdCancel (Escape, or the window
    // closed itself at the end because CloseWhenDone is set).
    int DoModal();

    // DoModal's first half, for callers with an event loop of their own (and tests): opens
    // the window, application-modal, and starts the run without waiting. The window stays
    // this object's until the next Create or DoModal, or the object's end.
    CTaskWindow* Create();
    CTaskWindow* GetWindow() const;

    static void SetAppMainWindow(QWidget* window);
    static QWidget* GetAppMainWindow();

private:
    void DeleteWindow();

    QPointer<QWidget> m_parent;
    QPointer<CTaskWindow> m_window;   // an owner that goes first takes the window with it
};
