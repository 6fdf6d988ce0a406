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

// The log carries "\r\n" line ends; the box shows "\n". A lone "\r" shows nothing, so a
// line end split between two appends still makes one line break.
QString LogDisplayText(const char* text, size_t size)
{
    QString shown = QString::fromUtf8(text, static_cast<qsizetype>(size));
    shown.remove(u'\r');
    return shown;
}

// Task and step names come from the task, and a step name often holds a path: "&&" shows
// one ampersand as in the dialog's own texts, but a lone "&" ("Loading Rock & Roll.wav")
// is shown as it is, not taken for an access key that would drop it from the name.
QString TaskText(const std::string& text)
{
    QString shown;
    shown.reserve(static_cast<qsizetype>(text.size()));
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t start = i;
        while (i < text.size() && text[i] != '&')
            ++i;
        shown += QString::fromUtf8(text.data() + start, static_cast<qsizetype>(i - start));
        if (i < text.size()) {
            shown += u'&';
            if (i + 1 < text.size() && text[i + 1] == '&')
                ++i;
        }
    }
    return shown;
}

}   // namespace

CTaskWindow::CTaskWindow(CTaskRunner& runner, QWidget* owner, QWidget* mainWindow) :
    QDialog(owner), m_runner(runner), m_mainWindow(mainWindow)
{
    CDialogTemplate(*FindDialogTable(kTaskDialogId)).Build(this);
    if (mainWindow == nullptr)
        setWindowTitle(QGuiApplication::applicationDisplayName());   // its own taskbar title
    ConnectButtons();
    NameControls();
    connect(&m_timer, &QTimer::timeout, this, [this] { m_runner.OnTimer(); });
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
    if (GetMainWindow()->isMinimized()) {
        SetMainTitle(m_runner.MainTitle);
        m_titleShowsProgress = false;
    }
}

// ---------------------------------------------------------------------------------------
// Drawing

void CTaskWindow::DrawProgress()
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
// Texts, log, buttons, animation, timer

void CTaskWindow::SetText(int id, const std::string& text)
{
    if (auto* label = qobject_cast<QLabel*>(GetItem(id))) {
        const QString shown = TaskText(text);
        if (label->text() != shown)
            label->setText(shown);
    }
}

// A step name is an action followed by a file name: one too long for its line loses its
// middle, so that both ends stay. The tool tip and the accessible name always carry the
// whole current text, and a tool tip on screen follows it: the steps change under a
// resting pointer, and an old file's path there would name a file no longer in hand.
void CTaskWindow::ShowStepName(const std::string& text)
{
    auto* label = qobject_cast<QLabel*>(GetItem(kIdStepName));
    if (label == nullptr)
        return;
    const QString full = TaskText(text);
    const QFontMetrics metrics = label->fontMetrics();
    // A framed label may indent its text by half an "x" on either side.
    const int room = label->contentsRect().width() - 2 * label->margin() - metrics.horizontalAdvance(u'x');
    const QString shown = metrics.elidedText(full, Qt::ElideMiddle, room);
    if (label->text() != shown)
        label->setText(shown);
    if (label->toolTip() == full)
        return;
    label->setToolTip(full);
    label->setAccessibleName(full);
    if (QToolTip::isVisible() && label->rect().contains(label->mapFromGlobal(QCursor::pos())))
        QToolTip::showText(QCursor::pos(), full, label);
}

void CTaskWindow::ShowTaskName(const std::string& text)
{
    SetText(kIdTaskName, text);
    setAccessibleName(TaskText(text));
}

void CTaskWindow::ShowTimeTexts(const STimeTexts& texts)
{
    SetText(kIdRemainingTime, texts.remaining);
    SetText(kIdElapsedTime, texts.elapsed);
    SetText(kIdTotalTime, texts.total);
}

// When the box's text is the start of the new one, only the rest is added, so a line
// costs the same however long the log has grown; the box would otherwise lay the whole
// text out again.
void CTaskWindow::ShowLog(const std::string& boxText, const std::string& appended, bool extendsShown, bool scrollToEnd)
{
    QPlainTextEdit* box = GetLogBox();
    if (box == nullptr)
        return;
    const size_t shown = m_boxText.size();
    // The runner vouches for the prefix of an extending change: comparing it here would
    // cost as much as the log is long.
    const bool prefix = extendsShown && boxText.size() == shown + appended.size()
        ? true
        : boxText.size() >= shown && boxText.compare(0, shown, m_boxText) == 0;
    if (prefix) {
        if (boxText.size() > shown) {
            QTextCursor end(box->document());
            end.movePosition(QTextCursor::End);
            end.insertText(LogDisplayText(boxText.data() + shown, boxText.size() - shown));
            m_boxText.append(boxText, shown);
        }
    } else {
        box->setPlainText(LogDisplayText(boxText.data(), boxText.size()));
        m_boxText = boxText;
    }
    if (scrollToEnd)
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}

void CTaskWindow::ShowButtons(const STaskButtons& buttons)
{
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
    if (running)
        m_timer.start(static_cast<int>(periodMs));
    else
        m_timer.stop();
}

// As a posted close would: it arrives after the worker's current call has returned.
void CTaskWindow::RequestClose()
{
    QMetaObject::invokeMethod(
        this, [this] { OnCancel(); }, Qt::QueuedConnection);
}

// On the worker: the window's thread serves the queued calls as soon as it can.
void CTaskWindow::WakeUp()
{
    QMetaObject::invokeMethod(
        this, [this] { m_runner.ServeViewCalls(); }, Qt::QueuedConnection);
}
