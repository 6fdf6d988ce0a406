/*
 * Builds the dialog's controls from a template and carries the choices between an options struct
 * and those controls. The constructor builds first, because every later step finds its control by
 * id, then fills the controls once. The getters read the controls afresh on each call, so no copy
 * of the choices is kept here. A lookup that gives null, as for a control of another type, is
 * skipped when writing and answered with a default when reading.
 */
#include "OutputOptionsDlg.h"

#include "DialogTemplate.h"
#include "Resources.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>

#include <iterator>

namespace {

// The format list's rows, in the order of the dialog's items.
const EOutputDepth kDepthRows[] = {EOutputDepth::Pcm16, EOutputDepth::Same, EOutputDepth::Pcm24, EOutputDepth::Float32};

}   // namespace

COutputOptionsDlg::COutputOptionsDlg(const SExtractOptions& options, bool askBeforeReplacing, QWidget* parent) :
    QDialog(parent)
{
    CDialogTemplate(*FindDialogTable(kOptionsDialogId)).Build(this);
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

QCheckBox* COutputOptionsDlg::GetCheckBox(int id) const
{
    return qobject_cast<QCheckBox*>(CDialogTemplate::GetItem(this, id));
}

void COutputOptionsDlg::ShowOptions(const SExtractOptions& options)
{
    // The row is the depth's position in kDepthRows, so Pcm24 selects row 2; a depth that is not
    // in the table leaves the selection as it was.
    if (QComboBox* list = GetFormatList())
        for (int row = 0; row < int(std::size(kDepthRows)); ++row)
            if (kDepthRows[row] == options.depth)
                list->setCurrentIndex(row);
    const struct
    {
        int id;
        bool on;
    } boxes[] = {
        {kIdDither, options.dither},
        {kIdMetadata, options.metadata},
        {kIdTrackNames, options.trackNames},
        {kIdPartial, options.partial},
    };
    for (const auto& box : boxes)
        if (QCheckBox* check = GetCheckBox(box.id))
            check->setChecked(box.on);
}

bool COutputOptionsDlg::GetAskBeforeReplacing() const
{
    const QCheckBox* ask = GetCheckBox(kIdAskReplace);
    return ask == nullptr || ask->isChecked();
}

SExtractOptions COutputOptionsDlg::GetOptions() const
{
    SExtractOptions options;
    // With nothing selected currentIndex() is -1, and a row past the table's end has no depth;
    // either way the depth keeps its default.
    if (const QComboBox* list = GetFormatList();
        list && list->currentIndex() >= 0 && list->currentIndex() < int(std::size(kDepthRows)))
        options.depth = kDepthRows[list->currentIndex()];
    // The fallback is the fresh struct's own value, so a missing box yields the default, not the
    // option the dialog was opened with.
    const auto checked = [this](int id, bool fallback) {
        const QCheckBox* check = GetCheckBox(id);
        return check ? check->isChecked() : fallback;
    };
    options.dither = checked(kIdDither, options.dither);
    options.metadata = checked(kIdMetadata, options.metadata);
    options.trackNames = checked(kIdTrackNames, options.trackNames);
    options.partial = checked(kIdPartial, options.partial);
    return options;
}
