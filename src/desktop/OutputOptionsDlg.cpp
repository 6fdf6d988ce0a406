/*
 * Carries extraction options into a dialog's controls and reads them back. The constructor builds
 * the controls, wires OK and Cancel, then fills them in; after DoModal returns true the caller
 * reads the choices through the getters, which look at the controls afresh each time. Controls are
 * found by id and may be absent, so each use checks for null.
 */
#include "OutputOptionsDlg.h"

#include "DialogTemplate.h"
#include "Resources.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>

#include <cstddef>

namespace {

// The format list's rows, in the order of the dialog's items.
const EOutputDepth kDepthRows[] = {EOutputDepth::Pcm16, EOutputDepth::Same, EOutputDepth::Pcm24, EOutputDepth::Float32};
// The naming list's rows likewise.
const EOutputNames kNamesRows[] = {EOutputNames::Numbers, EOutputNames::Tracks, EOutputNames::Speakers,
                                   EOutputNames::ProTools};

// Selects the row whose position in rows matches value, so the array must keep the order of the
// list's items. A value not in rows leaves the selection alone.
template <class T, size_t N>
void ShowRow(QComboBox* list, const T (&rows)[N], T value)
{
    if (list != nullptr)
        for (int row = 0; row < int(N); ++row)
            if (rows[row] == value)
                list->setCurrentIndex(row);
}

// The reverse of ShowRow: row 2 of kDepthRows gives Pcm24. No selection (index -1), or a row
// beyond the array, gives fallback.
template <class T, size_t N>
T ChosenRow(const QComboBox* list, const T (&rows)[N], T fallback)
{
    if (list == nullptr || list->currentIndex() < 0 || list->currentIndex() >= int(N))
        return fallback;
    return rows[list->currentIndex()];
}

}   // namespace

COutputOptionsDlg::COutputOptionsDlg(const SExtractOptions& options, bool askBeforeReplacing, QWidget* parent) :
    QDialog(parent)
{
    // Must come first: the lookups by id below find only controls that Build has made. The table
    // is dereferenced unchecked, so it has to exist.
    CDialogTemplate(*FindDialogTable(kOptionsDialogId)).Build(this);
    // accept() makes exec() return Accepted, which is what DoModal tests; reject() makes it return
    // false.
    if (auto* ok = qobject_cast<QAbstractButton*>(CDialogTemplate::GetItem(this, kIdOk)))
        connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
    if (auto* cancel = qobject_cast<QAbstractButton*>(CDialogTemplate::GetItem(this, kIdCancel)))
        connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    ShowOptions(options);
    if (QCheckBox* ask = GetCheckBox(kIdAskReplace))
        ask->setChecked(askBeforeReplacing);
    if (QComboBox* list = GetFormatList())
        list->setFocus();
}

bool COutputOptionsDlg::DoModal() { return exec() == QDialog::Accepted; }

QComboBox* COutputOptionsDlg::GetFormatList() const
{
    return qobject_cast<QComboBox*>(CDialogTemplate::GetItem(this, kIdSampleFormat));
}

QComboBox* COutputOptionsDlg::GetNamesList() const
{
    return qobject_cast<QComboBox*>(CDialogTemplate::GetItem(this, kIdNameScheme));
}

QCheckBox* COutputOptionsDlg::GetCheckBox(int id) const
{
    return qobject_cast<QCheckBox*>(CDialogTemplate::GetItem(this, id));
}

void COutputOptionsDlg::ShowOptions(const SExtractOptions& options)
{
    ShowRow(GetFormatList(), kDepthRows, options.depth);
    ShowRow(GetNamesList(), kNamesRows, options.names);
    // Pairs each check box with its option; GetOptions has a matching line for each, so a new
    // option needs both.
    const struct
    {
        int id;
        bool on;
    } boxes[] = {
        {kIdDither, options.dither},
        {kIdMetadata, options.metadata},
        {kIdSkipSilent, options.skipSilent},
        {kIdDedupe, options.dedupe},
        {kIdPartial, options.partial},
    };
    for (const auto& box : boxes)
        if (QCheckBox* check = GetCheckBox(box.id))
            check->setChecked(box.on);
}

bool COutputOptionsDlg::GetAskBeforeReplacing() const
{
    const QCheckBox* ask = GetCheckBox(kIdAskReplace);
    // Without the check box the answer is to ask, so existing files are not replaced unasked.
    // CMainDlg stores the opposite sense, replace without asking.
    return ask == nullptr || ask->isChecked();
}

SExtractOptions COutputOptionsDlg::GetOptions() const
{
    // Starts from a new SExtractOptions, whose own values are the fallbacks for absent controls,
    // not the options given to the constructor.
    SExtractOptions options;
    options.depth = ChosenRow(GetFormatList(), kDepthRows, options.depth);
    options.names = ChosenRow(GetNamesList(), kNamesRows, options.names);
    const auto checked = [this](int id, bool fallback) {
        const QCheckBox* check = GetCheckBox(id);
        return check ? check->isChecked() : fallback;
    };
    options.dither = checked(kIdDither, options.dither);
    options.metadata = checked(kIdMetadata, options.metadata);
    options.skipSilent = checked(kIdSkipSilent, options.skipSilent);
    options.dedupe = checked(kIdDedupe, options.dedupe);
    options.partial = checked(kIdPartial, options.partial);
    return options;
}
