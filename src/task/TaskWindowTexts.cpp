// The progress window's texts, log box and bar as the runner's calls give them, and how
// the worker's calls are put on screen together, a few dozen times a second at most.
#include "TaskWindow.h"

#include "Resources.h"
#include "TaskRunner.h"

#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// A person reads no faster: more flushes a second would only repaint the log box and its
// scroll bar for nothing.
constexpr double kFlushPeriodMs = 33.0;
constexpr double kFlushBurst = 4.0;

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

// ---------------------------------------------------------------------------------------
// Texts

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
void CTaskWindow::ApplyStepName(const std::string& text)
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

void CTaskWindow::ApplyTaskName(const std::string& text)
{
    SetText(kIdTaskName, text);
    setAccessibleName(TaskText(text));
}

// ---------------------------------------------------------------------------------------
// The calls, put off or shown at once

void CTaskWindow::ShowTaskName(const std::string& text)
{
    m_pendingTaskName = text;
    ScheduleFlush();
}

void CTaskWindow::ShowStepName(const std::string& text)
{
    m_pendingStepName = text;
    ScheduleFlush();
}

void CTaskWindow::ShowTimeTexts(const STimeTexts& texts)
{
    m_pendingTimes = texts;
    ScheduleFlush();
}

void CTaskWindow::DrawProgress()
{
    m_barPending = true;
    ScheduleFlush();
}

// The runner vouches for the prefix of an extending change: comparing it here would cost
// as much as the log is long. A change that is no extension makes the box take the whole
// text at the flush.
void CTaskWindow::ShowLog(const std::string& boxText, const std::string& appended, bool extendsShown, bool scrollToEnd)
{
    const size_t given = m_boxText.size();
    const bool prefix = extendsShown && boxText.size() == given + appended.size()
        ? true
        : boxText.size() >= given && boxText.compare(0, given, m_boxText) == 0;
    if (prefix) {
        m_boxText.append(boxText, given);
    } else {
        m_boxText = boxText;
        m_logStale = true;
    }
    m_scrollPending = m_scrollPending || scrollToEnd;
    ScheduleFlush();
}

void CTaskWindow::PutOff(const std::function<void()>& work)
{
    if (m_puttingOff) {
        work();
        return;
    }
    m_puttingOff = true;
    work();
    m_puttingOff = false;
    FlushWhenDue();
}

// The request is taken down before the calls are served: a call queued meanwhile posts
// the next one.
void CTaskWindow::ServeWorkerCalls()
{
    m_servePosted = false;
    PutOff([this] { m_runner.ServeViewCalls(); });
}

// On the worker: the window's thread serves the queued calls as soon as it can.
void CTaskWindow::WakeUp()
{
    if (m_servePosted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { ServeWorkerCalls(); }, Qt::QueuedConnection);
}

// While calls are put off, the end of PutOff decides when they show.
void CTaskWindow::ScheduleFlush()
{
    if (!m_puttingOff)
        FlushNow();
}

bool CTaskWindow::HasPending() const
{
    return m_pendingTaskName || m_pendingStepName || m_pendingTimes || m_barPending || m_logStale ||
        m_logShown < m_boxText.size() || m_scrollPending;
}

// A bucket of flushes that fills at one per period: after a quiet spell the first few
// changes show at once (a short run, a test looking right after its calls were served),
// while a steady stream of calls shows once per period.
void CTaskWindow::FlushWhenDue()
{
    if (!HasPending() || m_flushTimer.isActive())
        return;
    double gained = kFlushBurst;
    if (m_flushClock.isValid())
        gained = static_cast<double>(m_flushClock.restart()) / kFlushPeriodMs;
    else
        m_flushClock.start();
    m_flushTokens = std::min(kFlushBurst, m_flushTokens + gained);
    if (m_flushTokens >= 1.0) {
        m_flushTokens -= 1.0;
        FlushNow();
        return;
    }
    m_flushTimer.start(static_cast<int>(std::ceil((1.0 - m_flushTokens) * kFlushPeriodMs)));
}

void CTaskWindow::FlushNow()
{
    m_flushTimer.stop();
    if (!HasPending())
        return;
    if (m_pendingTaskName)
        ApplyTaskName(*std::exchange(m_pendingTaskName, std::nullopt));
    if (m_pendingStepName)
        ApplyStepName(*std::exchange(m_pendingStepName, std::nullopt));
    if (m_pendingTimes) {
        const STimeTexts texts = *std::exchange(m_pendingTimes, std::nullopt);
        SetText(kIdRemainingTime, texts.remaining);
        SetText(kIdElapsedTime, texts.elapsed);
        SetText(kIdTotalTime, texts.total);
    }
    ApplyLog();
    if (std::exchange(m_barPending, false))
        DrawProgressNow();
}

// The box takes the lines given since the last flush in one insertion, or the whole text
// when it holds something else; a line then costs the same however long the log has grown.
void CTaskWindow::ApplyLog()
{
    QPlainTextEdit* box = GetLogBox();
    if (box == nullptr) {
        m_logShown = m_boxText.size();
        m_logStale = m_scrollPending = false;
        return;
    }
    if (m_logStale) {
        box->setPlainText(LogDisplayText(m_boxText.data(), m_boxText.size()));
    } else if (m_logShown < m_boxText.size()) {
        QTextCursor end(box->document());
        end.movePosition(QTextCursor::End);
        end.insertText(LogDisplayText(m_boxText.data() + m_logShown, m_boxText.size() - m_logShown));
    }
    m_logShown = m_boxText.size();
    m_logStale = false;
    if (std::exchange(m_scrollPending, false))
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
}
