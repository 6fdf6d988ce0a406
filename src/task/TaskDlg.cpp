/*
 * Ties a progress window's life to the runner it shows. Create replaces the last window, starts
 * the run and returns, while DoModal adds the wait for the close and deletes the window.
 */
#include "TaskDlg.h"

#include "TaskWindow.h"

#include <QWidget>

namespace {
QPointer<QWidget> s_appMainWindow;
}

void CTaskDlg::SetAppMainWindow(QWidget* window) { s_appMainWindow = window; }
QWidget* CTaskDlg::GetAppMainWindow() { return s_appMainWindow.data(); }

CTaskDlg::CTaskDlg(QWidget* parent) : m_parent(parent) {}

// The window goes first: its end waits for the worker, which uses the runner.
CTaskDlg::~CTaskDlg() { DeleteWindow(); }

void CTaskDlg::DeleteWindow()
{
    // The QPointer reads null when an owner has already destroyed the window, and deleting null
    // does nothing.
    delete m_window.data();
    m_window = nullptr;
}

CTaskWindow* CTaskDlg::GetWindow() const { return m_window.data(); }

CTaskWindow* CTaskDlg::Create()
{
    DeleteWindow();
    QWidget* main = GetAppMainWindow();
    QWidget* owner = m_parent ? m_parent.data() : main;
    m_window = new CTaskWindow(*this, owner, main);
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->Start();
    m_window->show();
    return m_window.data();
}

int CTaskDlg::DoModal()
{
    const int code = Create()->exec();
    DeleteWindow();
    return code;
}
