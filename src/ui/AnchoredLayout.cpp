/*
 * Lays out child controls from a snapshot of the window's designed geometry and brings the window
 * back onto its screen. The constructor takes the snapshot and installs the event filter, which
 * drives the rest: a resize runs Layout, while a show, a screen change or a move with changed
 * frame margins leads to FitToScreen. When FitToScreen resizes the window, that event returns
 * through the filter to Layout. The direct children must exist in their designed places
 * beforehand, since SetAnchors finds only those.
 */
#include "AnchoredLayout.h"

#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

CAnchoredLayout::CAnchoredLayout(QWidget* window) : QObject(window), m_window(window), m_designedSize(window->size())
{
    window->setMinimumSize(m_designedSize);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            m_controls.push_back({child, child->geometry(), 0});
    window->installEventFilter(this);
}

void CAnchoredLayout::SetAnchors(QWidget* control, unsigned anchors)
{
    for (SControl& c : m_controls)
        if (c.control == control)
            c.anchors = anchors;
}

void CAnchoredLayout::Layout() const
{
    const int dx = m_window->width() - m_designedSize.width();
    const int dy = m_window->height() - m_designedSize.height();
    // Rectangles are computed from the designed ones, not the current ones, so repeated resizes
    // add no drift. Designed 400 wide and now 500, dx is 100: AnchorRight moves a control from x
    // 300 to 400.
    for (const SControl& c : m_controls) {
        QRect r = c.designed;
        r.translate(c.anchors & AnchorRight ? dx : 0, c.anchors & AnchorBottom ? dy : 0);
        r.setSize(r.size() + QSize(c.anchors & TakeWidth ? dx : 0, c.anchors & TakeHeight ? dy : 0));
        if (c.control->geometry() != r)
            c.control->setGeometry(r);
    }
}

bool CAnchoredLayout::FrameChanged() const
{
    const QWindow* handle = m_window->windowHandle();
    return handle != nullptr && handle->frameMargins() != m_fittedFrame;
}

bool CAnchoredLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Resize: Layout(); break;
    case QEvent::Move:
        if (m_window->isVisible() && FrameChanged())
            FitToScreen();
        break;
    case QEvent::Show:
        // After the window's own show handling, which places a dialog that was not moved.
        QTimer::singleShot(0, this, &CAnchoredLayout::FitToScreen);
        for (int delay : {200, 1000})
            QTimer::singleShot(delay, this, [this] {
                if (FrameChanged())
                    FitToScreen();
            });
        if (QWindow* handle = m_window->windowHandle())
            connect(handle, &QWindow::screenChanged, this, &CAnchoredLayout::FitToScreen, Qt::UniqueConnection);
        break;
    default: break;
    }
    return false;
}

void CAnchoredLayout::FitToScreen()
{
    const QScreen* screen = m_window->screen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins known = m_window->windowHandle() ? m_window->windowHandle()->frameMargins() : QMargins();
    // Stored before the move below, so the move event it causes finds the frame unchanged and does
    // not fit again.
    m_fittedFrame = known;
    QMargins frame = known;
    if (frame.isNull() && !(m_window->windowFlags() & Qt::FramelessWindowHint))
        frame.setTop(m_window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const QSize room = area.size().shrunkBy(frame);
    m_window->setMinimumSize(m_designedSize.boundedTo(room));
    if (m_window->width() > room.width() || m_window->height() > room.height())
        m_window->resize(m_window->size().boundedTo(room));
    const QRect outer = m_window->geometry().marginsAdded(frame);
    // The inner max keeps the upper bound at or above the lower one, as std::clamp requires. An
    // area from 0 to 1919 and a frame 500 wide allow left edges 0 to 1420.
    const int x = std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int y = std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (x != outer.left() || y != outer.top())   // move() places the frame as far as it is known
        m_window->move(x + frame.left() - known.left(), y + frame.top() - known.top());
}
