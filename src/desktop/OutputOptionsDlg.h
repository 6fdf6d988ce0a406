#pragma once
// COutputOptionsDlg: the Output Options dialog, built from dialog 103: how the next runs
// write their outputs (sample format, naming scheme, dither, recorder metadata, silent and
// identical channels, cut files), and whether Extract asks before outputs replace existing files (the way back
// from that question's "Don't ask again"). It shows the choices it is given and, when OK
// closes it, gives back the ones made; Cancel, Escape and the close box leave them as they
// were. Every control has an access key (Alt+F the format list, Alt+N the naming list,
// Alt+D, M, S, I, C, A the check boxes); Enter is OK.
#include "ExtractOptions.h"

#include <QDialog>

class QCheckBox;
class QComboBox;

class COutputOptionsDlg : public QDialog
{
    Q_OBJECT

public:
    COutputOptionsDlg(const SExtractOptions& options, bool askBeforeReplacing, QWidget* parent);

    // Shows the dialog modally; true when it was closed with OK.
    bool DoModal();
    // The options the controls show now.
    SExtractOptions GetOptions() const;
    bool GetAskBeforeReplacing() const;

    QComboBox* GetFormatList() const;
    QComboBox* GetNamesList() const;
    QCheckBox* GetCheckBox(int id) const;

private:
    void ShowOptions(const SExtractOptions& options);
};
