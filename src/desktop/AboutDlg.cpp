#include "AboutDlg.h"

#include "AnimateCtrl.h"
#include "DialogTemplate.h"
#include "Resources.h"

#include <QAbstractButton>
#include <QApplication>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent ? parent : QApplication::activeWindow())
{
    CDialogTemplate(*FindDialogTable(kAboutDialogId)).Build(this);
    OnInitDialog();
}

// A clip that cannot be opened leaves the control empty; the rest of the box still works.
void CAboutDlg::OnInitDialog()
{
    if (CAnimateCtrl* clip = GetAnimation())
        clip->Open(kAboutClipId);   // auto-play: it starts at once and loops
    if (auto* ok = qobject_cast<QAbstractButton*>(CDialogTemplate::GetItem(this, kIdOk))) {
        connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
        ok->setFocus();
    }
}

CAnimateCtrl* CAboutDlg::GetAnimation() const
{
    return qobject_cast<CAnimateCtrl*>(CDialogTemplate::GetItem(this, kIdAboutClip));
}

int CAboutDlg::DoModal() { return exec(); }
