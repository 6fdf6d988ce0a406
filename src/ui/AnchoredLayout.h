#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

// Makes a dialog built at a fixed size resizable: its size when the layout is made is the
// designed size and the smallest, and each child control keeps its place relative to the
// edges it is anchored to, or takes the extra width or height. At the designed size every
// control is exactly where it was.
//
// A screen too small for the designed size (a large scale on a small screen) lowers the
// smallest size to what the screen holds with the window's frame, and the window is kept
// on the screen, title bar included. The window manager's frame becomes known only some
// time after the window shows, and nothing tells when: until it is known, a title bar of
// the style's height stands in for it, and the window fits again a little later and on a
// move that finds the frame changed. A move by the user leaves the window where it is.
//
// The layout watches the window's resize, move and show events itself; the window only
// makes it and anchors its controls.
class CAnchoredLayout : public QObject
{
public:
    enum EAnchor : unsigned
    {
        AnchorRight = 1u << 0,    // moves with the right edge
        AnchorBottom = 1u << 1,   // moves with the bottom edge
        TakeWidth = 1u << 2,      // widens by the extra width
        TakeHeight = 1u << 3,     // grows by the extra height
    };

    // Takes the window's present size as designed and every child's present place, all
    // anchored to the top and left edges until SetAnchors says otherwise.
    explicit CAnchoredLayout(QWidget* window);

    void SetAnchors(QWidget* control, unsigned anchors);
    QSize GetDesignedSize() const { return m_designedSize; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SControl
    {
        QWidget* control;
        QRect designed;
        unsigned anchors;
    };

    void Layout() const;
    void FitToScreen();
    bool FrameChanged() const;

    QWidget* m_window;
    QSize m_designedSize;
    QMargins m_fittedFrame;   // the frame as known when the window last fitted the screen
    std::vector<SControl> m_controls;
};
