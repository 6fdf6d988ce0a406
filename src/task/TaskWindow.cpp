#include "TaskWindow.h"

#include "AnimateCtrl.h"
#include "DialogTemplate.h"
#include "ProgressBarAccessible.h"
#include "Resources.h"
#include "TaskRunner.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QToolTip>
#include <qdrawutil.h>

namespace {
const QColor kBarColour(64, 64, 255);
}

CTaskWindow::CTaskWindow(CTaskRunner& runner, QWidget* owner, QWidget* mainWindow) :
    QDialog(owner), m_runner(runner), m_mainWindow(mainWindow)
{
    CDialogTemplate(*FindDialogTable(kTaskDialogId)).Build(this);
    if (mainWindow == nullptr)
        setWindowTitle(QGuiApplication::applicationDisplayName());   // its own taskbar title
    ConnectButtons();
    NameControls();
    connect(&m_timer, &QTimer::timeout, this, [this] { PutOff([this] { m_runner.OnTimer(); }); });
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { FlushWhenDue(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        // Minimising deactivates the application here, so only activation restores.
        if (s == Qt::ApplicationActive)
            OnActivateApp();
    });
    if (mainWindow != nullptr)
        mainWindow->installEventFilter(this);
}

CTaskWindow::~CTaskWindow()
{
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
    Destroy();
}

// Enter presses none of the buttons while the task runs: a focused button takes only
// Space, and Enter goes on to the window as the OK command, which the completion view's
// Close button then carries as the default button.
void CTaskWindow::ConnectButtons()
{
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        button->setAutoDefault(false);
    const auto onClick = [this](int id, auto handler) {
        if (auto* button = qobject_cast<QAbstractButton*>(GetItem(id)))
            connect(button, &QAbstractButton::clicked, this, handler);
    };
    onClick(kIdMinimize, [this] { OnMinimize(); });
    onClick(kIdOk, [this] { OnOK(); });
    onClick(kIdPause, [this] { m_runner.OnPause(); });
    onClick(kIdContinue, [this] { m_runner.OnContinue(); });
    onClick(kIdAbort, [this] { m_runner.OnAbort(); });
}

bool CTaskWindow::Start()
{
    if (m_started)
        return false;
    m_started = true;
    if (QWidget* frame = GetItem(kIdBarFrame))
        m_barRect = frame->geometry().adjusted(1, 1, -1, -1);
    m_runner.MainTitle = GetMainWindow()->windowTitle().toStdString();
    if (CAnimateCtrl* clip = GetAnimation())
        clip->Open(kTaskClipId);
    return m_runner.Start(this);
}

// The window has no title bar, so no title names it: its name is the task's, as the
// task name line shows it. The bar frame's interface comes from CProgressBarAccessible.
void CTaskWindow::NameControls()
{
    CProgressBarAccessible::InstallFactory();
    if (auto* name = qobject_cast<QLabel*>(GetItem(kIdTaskName)))
        setAccessibleName(name->text());
    const struct
    {
        int id;
        const char* name;
    } names[] = {
        {kIdLogBox, "Log"},
        {kIdTaskClip, "Busy"},
    };
    for (const auto& n : names)
        if (QWidget* control = GetItem(n.id))
            control->setAccessibleName(QString::fromUtf8(n.name));
}

double CTaskWindow::GetProgressRatio() const { return m_runner.ProgressRatio(); }

std::string CTaskWindow::GetPercentText() const { return m_runner.PercentText(); }

QWidget* CTaskWindow::GetItem(int id) const { return CDialogTemplate::GetItem(this, id); }

CAnimateCtrl* CTaskWindow::GetAnimation() const { return qobject_cast<CAnimateCtrl*>(GetItem(kIdTaskClip)); }

QPlainTextEdit* CTaskWindow::GetLogBox() const { return qobject_cast<QPlainTextEdit*>(GetItem(kIdLogBox)); }

QWidget* CTaskWindow::GetMainWindow() { return m_mainWindow ? m_mainWindow.data() : this; }

// ---------------------------------------------------------------------------------------
// Closing

void CTaskWindow::OnOK()
{
    if (m_runner.CanClose())
        Finish(kIdOk);
}

void CTaskWindow::OnCancel()
{
    if (m_runner.CanClose())
        Finish(kIdCancel);
}

// Escape and close requests.
void CTaskWindow::reject() { OnCancel(); }
void CTaskWindow::accept() { OnOK(); }

// No button takes Enter itself (none is auto-default): wherever the focus is, Enter is the
// OK command.
void CTaskWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CTaskWindow::Finish(int code)
{
    Destroy();
    QDialog::done(code);
}

// Saves the log and waits for the worker's last steps while serving its calls.
void CTaskWindow::Destroy()
{
    if (!m_started || m_destroyed)
        return;
    m_destroyed = true;
    m_runner.OnDestroy();
    m_timer.stop();
    FlushNow();   // the last calls were served here, not put off
}

// ---------------------------------------------------------------------------------------
// Minimize and the main window's title

void CTaskWindow::SetMainTitle(const std::string& title)
{
    GetMainWindow()->setWindowTitle(QString::fromStdString(title));
}

void CTaskWindow::OnMinimize()
{
    QWidget* main = GetMainWindow();
    if (main->isMinimized())
        return;
    m_runner.MainTitle = main->windowTitle().toStdString();
    main->showMinimized();
    if (main != this)
        showMinimized();   // an owned window goes with its owner
}

void CTaskWindow::OnActivateApp()
{
    QWidget* main = GetMainWindow();
    if (!main->isMinimized())
        return;
    SetMainTitle(m_runner.MainTitle);
    m_titleShowsProgress = false;
    main->showNormal();
    if (main != this)
        showNormal();
}

// A window manager may restore the main window before the application is activated; the
// plain title and this window come back with it all the same.
bool CTaskWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mainWindow && event->type() == QEvent::WindowStateChange && !m_mainWindow->isMinimized()) {
        if (m_titleShowsProgress)
            SetMainTitle(m_runner.MainTitle);
        m_titleShowsProgress = false;
        if (isMinimized())
            showNormal();
    }
    return QDialog::eventFilter(watched, event);
}

void CTaskWindow::RestoreMainTitleIfMinimised()
{
    FlushNow();
    if (GetMainWindow()->isMinimized()) {
        SetMainTitle(m_runner.MainTitle);
        m_titleShowsProgress = false;
    }
}

// ---------------------------------------------------------------------------------------
// Drawing

void CTaskWindow::DrawProgressNow()
{
    NotifyProgress();
    QWidget* main = GetMainWindow();
    if (main->isMinimized()) {
        SetMainTitle(m_runner.PercentText() + " " + m_runner.MainTitle);
        m_titleShowsProgress = true;
        update(m_barRect);   // restoring shows the stored picture: keep the bar in it current
        return;
    }
    if (m_titleShowsProgress) {   // restored behind our back: the plain title comes back
        SetMainTitle(m_runner.MainTitle);
        m_titleShowsProgress = false;
    }
    repaint(m_barRect);
}

// The bar is drawn only when its position has moved, so its listeners hear no more often.
void CTaskWindow::NotifyProgress()
{
    QWidget* frame = GetItem(kIdBarFrame);
    if (frame == nullptr || !QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(frame, GetProgressRatio() * 100.0);
    QAccessible::updateAccessibility(&event);
}

void CTaskWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), false);   // the frame a title-less dialog keeps
    if (!m_started || m_barRect.isEmpty())
        return;
    const int left = m_barRect.left(), right = m_barRect.left() + m_barRect.width();
    const int split = m_runner.BarSplitX(left, right);
    painter.fillRect(QRect(left, m_barRect.top(), split - left, m_barRect.height()), kBarColour);
    painter.fillRect(QRect(split, m_barRect.top(), right - split, m_barRect.height()), Qt::white);
    painter.setPen(Qt::black);
    painter.setFont(font());   // the dialog font: the stock GUI font of its family and size
    painter.drawText(m_barRect, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(m_runner.PercentText()));
}

// ---------------------------------------------------------------------------------------
// Buttons, animation, timer, close: each puts what was put off on screen first, so that a
// pause and the run's end show every text and line the worker gave before them.

void CTaskWindow::ShowButtons(const STaskButtons& buttons)
{
    FlushNow();
    const struct
    {
        int id;
        bool enabled;
        bool shown;
    } states[] = {
        {kIdPause, buttons.pauseEnabled, true},
        {kIdContinue, buttons.continueEnabled, true},
        {kIdAbort, buttons.abortEnabled, buttons.abortShown},
        {kIdOk, true, buttons.closeShown},
    };
    QWidget* focus = focusWidget();
    for (const auto& s : states) {
        if (QWidget* button = GetItem(s.id)) {
            button->setEnabled(s.enabled);
            button->setVisible(s.shown);
        }
    }
    // A button that went away with the focus leaves it with the window, where Enter is
    // the OK command, rather than passing it on to Minimize; the Close button takes it,
    // and becomes the default button, when it appears.
    if (focus && focus != this && (!focus->isEnabled() || focus->isHidden()))
        setFocus();
    auto* close = qobject_cast<QPushButton*>(GetItem(kIdOk));
    if (buttons.closeShown && close) {
        close->setDefault(true);
        close->setFocus();
    }
}

void CTaskWindow::ShowAnimation(bool playing)
{
    FlushNow();
    CAnimateCtrl* clip = GetAnimation();
    if (clip == nullptr)
        return;
    if (playing) {
        clip->show();
        clip->Play(0, -1, -1);
    } else {
        clip->Stop();
        clip->hide();
    }
}

void CTaskWindow::SetTimerRunning(bool running, uint32_t periodMs)
{
    FlushNow();
    if (running)
        m_timer.start(static_cast<int>(periodMs));
    else
        m_timer.stop();
}

// As a posted close would: it arrives after the worker's current call has returned.
void CTaskWindow::RequestClose()
{
    FlushNow();
    QMetaObject::invokeMethod(
        this, [this] { OnCancel(); }, Qt::QueuedConnection);
}
