#pragma once
// CAboutDlg: the About box, built from dialog 100: the application icon, the product name
// and version, a legal notice, a web address line and an animation (clip 135) that plays
// in a loop while the box is open. Each opening is a new box, so the clip starts from its
// first frame every time. OK, Enter, Escape and the close box end it.
#include <QDialog>

class CAnimateCtrl;

class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    // Without a parent the application's active window becomes the owner.
    explicit CAboutDlg(QWidget* parent = nullptr);

    // Shows the box modally; returns when it is closed (the result is of no use).
    int DoModal();

    // The animation control 1007, or nullptr.
    CAnimateCtrl* GetAnimation() const;

private:
    void OnInitDialog();
};
