// The main window's work around a run: what it remembers between runs, the destination
// checks before a run starts, and the account of how the run ended.
#include "MainDlg.h"

#include "AppSettings.h"
#include "DestinationCheck.h"
#include "ExtractChannelsTask.h"
#include "OutputOptionsDlg.h"
#include "PrintablePath.h"
#include "SplitterApp.h"
#include "WaitCursor.h"

#include <QHeaderView>

namespace {

// Longer lists in a question go on with "... and N more": a box must fit on the screen.
constexpr size_t kQuestionLines = 12;

// "\n" + each line, the first kQuestionLines of them, then how many more there are.
std::string ListLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size() && i < kQuestionLines; ++i)
        text += "\n" + lines[i];
    if (lines.size() > kQuestionLines)
        text += "\n... and " + std::to_string(lines.size() - kQuestionLines) + " more";
    return text;
}

}   // namespace

// ---------------------------------------------------------------------------------------
// Remembered between runs

// What the file does not hold, or holds damaged, stays as the window was built.
void CMainDlg::RestoreSettings()
{
    const CAppSettings settings;
    if (GetEditText().empty())
        SetEditText(settings.GetDestFolder());
    if (const QByteArray geometry = settings.GetWindowGeometry(); !geometry.isEmpty())
        restoreGeometry(geometry);
    const std::vector<int> widths = settings.GetColumnWidths();
    QHeaderView* header = m_sourceList.GetHeader();
    if (header != nullptr && int(widths.size()) == header->count())
        for (int column = 0; column < header->count(); ++column)
            header->resizeSection(column, widths[size_t(column)]);
}

void CMainDlg::SaveSettings()
{
    CAppSettings settings;
    settings.SetDestFolder(GetEditText());
    settings.SetWindowGeometry(saveGeometry());
    if (const QHeaderView* header = m_sourceList.GetHeader()) {
        std::vector<int> widths;
        for (int column = 0; column < header->count(); ++column)
            widths.push_back(header->sectionSize(column));
        settings.SetColumnWidths(widths);
    }
}

void CMainDlg::OnOutputOptions()
{
    CAppSettings settings;
    COutputOptionsDlg dialog(settings.GetExtractOptions(), !settings.GetReplaceWithoutAsking(), this);
    if (!dialog.DoModal())
        return;
    settings.SetExtractOptions(dialog.GetOptions());
    settings.SetReplaceWithoutAsking(!dialog.GetAskBeforeReplacing());
}

SExtractOptions CMainDlg::GetExtractOptions() const { return m_extractOptions; }

// ---------------------------------------------------------------------------------------
// The destination, checked before a run

// An empty destination would write into whatever the program's current folder is.
bool CMainDlg::AskForDestination()
{
    OnBrowseFolder();
    return !GetEditText().empty();
}

bool CMainDlg::CheckDestination()
{
    if (GetEditText().empty() && !AskForDestination())
        return false;
    CDestinationCheck check(GetEditText());
    const std::string folder = PrintablePath(check.GetFolder());
    if (check.GetFolderState() == CDestinationCheck::FolderUnusable) {
        AfxMessageBox("Can't use the destination folder " + folder + " : " + check.GetFolderError());
        return false;
    }
    if (check.NamesNoFolder() &&
        AfxQuestion({PrintablePath(GetEditText()) + ": " + check.NoFolderWhat() + "; the outputs go into " + folder,
                     {"&Extract There", "Cancel"},
                     {}}) != 0)
        return false;
    if (check.GetFolderState() == CDestinationCheck::FolderMissing) {
        if (AfxQuestion({"The destination folder " + folder + " does not exist.\nCreate it?",
                         {"C&reate Folder", "Cancel"},
                         {}}) != 0)
            return false;
        if (!check.CreateFolder()) {
            AfxMessageBox("Can't create the folder " + folder + " : " + check.GetFolderError());
            return false;
        }
    }
    SetEditText(check.GetDestination());   // an existing folder shows its separator
    return CheckOutputs(check);
}

// Files that the run would refuse, then files that it would replace.
bool CMainDlg::CheckOutputs(CDestinationCheck& check)
{
    const CWaitCursor wait;
    // The outputs the run would write: its options, and each row's own choice of channels.
    check.CheckOutputs(m_extractPaths, CAppSettings().GetExtractOptions(), m_extractChannels);
    if (!check.GetClashes().empty()) {
        std::vector<std::string> lines;
        for (const CDestinationCheck::SClash& clash : check.GetClashes())
            lines.push_back(PrintablePath(clash.later) + " (as " + PrintablePath(clash.earlier) + ")");
        const std::string text = "These files would give the same outputs as a file listed before them. They "
                                 "will not be split, and the earlier file's outputs are kept:\n" +
            ListLines(lines);
        if (AfxQuestion({text, {"&Extract Anyway", "Cancel"}, {}}) != 0)
            return false;
    }
    CAppSettings settings;
    if (check.GetExistingOutputs().empty() || settings.GetReplaceWithoutAsking())
        return true;
    std::vector<std::string> lines;
    for (const std::string& path : check.GetExistingOutputs())
        lines.push_back(PrintablePath(path));
    bool dontAsk = false;
    const std::string text = "These files exist already and will be replaced:\n" + ListLines(lines);
    if (AfxQuestion({text, {"&Replace", "Cancel"}, "&Don't ask again"}, &dontAsk) != 0)
        return false;
    if (dontAsk)
        settings.SetReplaceWithoutAsking(true);
    return true;
}

// ---------------------------------------------------------------------------------------
// How a run ended

void CMainDlg::ExtractTask(CTaskRunner* task, void* user)
{
    auto* dlg = static_cast<CMainDlg*>(user);
    ExtractChannelsTask(task, static_cast<CExtractSource*>(dlg));
    // An abort before any byte was counted leaves an empty range, which a bar shows full.
    if (dlg->m_outcome.WasAborted() && !(task->ProgressMax.Get() > task->ProgressMin.Get()))
        task->ProgressMax = task->ProgressMin.Get() + 1.0;
    dlg->m_outcome.ShowInCompletionView(*task);
}

void CMainDlg::OnExtractEvent(EExtractEvent event)
{
    if (event == EExtractEvent::Aborted)
        m_outcome.SetAborted();
}

void CMainDlg::OnFileFailed(const std::string& path, const std::string& reason) { m_outcome.AddFailure(path, reason); }

void CMainDlg::ShowFailures()
{
    const CRunOutcome::SFailureBox box = m_outcome.FailureBox();
    if (!box.text.empty())
        AfxMessageBox(box.text, box.details, QMessageBox::Warning);
}
