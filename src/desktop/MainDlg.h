#pragma once
// CMainDlg: the main window, built from dialog 102. It owns, for its whole life, the
// destination folder text, the task runner, the wave player and the source-files list,
// and hands each command to one of them:
//   Add (button and the list's Insert key)  multi-select chooser -> list rows
//   Remove                                   the list's selected rows go
//   Play / Stop                              the file at the list's cursor row -> player;
//                                            Play reads "Playing" until it stops or ends
//   "..."                                    folder chooser -> the destination edit box
//   Extract                                  the extraction job under the task runner
//   About, F1, the context menu's About      the About box
//   the context menu's Output Options        how the next runs write their outputs
//   Channels (Ctrl+K, and the context menu)  the Channels view of the file at the list's
//                                            cursor row: its levels, and the channels
//                                            its next run writes
//   Exit, Escape, the close box              end the window (DoModal returns)
// Files dropped on the window join the list in the drop's order, a folder as the WAV files
// inside it. Enter never closes the window: on a focused button it presses that button,
// elsewhere it does nothing. While the task runner is open the window's controls are
// disabled and it takes no drop and no close.
//
// It is the extraction job's source. Extract copies the listed paths and the destination
// text on the window's thread before the worker starts; the worker reads only that copy,
// never the list itself.
//
// The window can be resized: the designed size is the smallest, unless the screen is
// smaller (at a large scale), when it fits the screen. Extra room goes to the list, whose
// last column widens into it; the buttons and the destination line keep their places
// relative to the edges they stand by.
//
// Alt+S, the access key of the list's label, moves the focus to the list. Every control
// has an accessible name (the list "Source Files List", with the hint under its label as
// description; the edit box "Destination Folder"; the "..." button "Choose destination
// folder").
//
// Before a run starts, Extract checks the destination: an empty one asks for a folder, a
// missing folder is offered for creation, and outputs that would replace existing files
// or each other are named in a question. After it, the progress window's completion view
// says how it ended, and a box lists each failed file with its reason.
//
// Remembered between runs (CAppSettings): the destination folder, the window's size and
// place, the list's column widths, the output options and "don't ask again" for
// replacing files.
//
// Members are destroyed in reverse order of declaration: the list, then the player (which
// stops and closes any playback), then the task runner.
#include "ExtractSource.h"
#include "FilePath.h"
#include "LevelMeasure.h"
#include "RunOutcome.h"
#include "FilePathArray.h"
#include "SourceFileList.h"
#include "TaskDlg.h"
#include "WavePlayer.h"

#include <QDialog>
#include <QPixmap>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDestinationCheck;
class CFileChooser;
class CPlayIndicator;
struct SDialogTable;

class CMainDlg : public QDialog, public CExtractSource
{
    Q_OBJECT

public:
    // Builds the window from table (dialog 102 unless a test passes another) and runs
    // OnInitDialog; shows nothing.
    explicit CMainDlg(const SDialogTable* table = nullptr);
    ~CMainDlg() override;

    // Shows the window modally and returns when it closes. Returns kIdCancel at once when
    // the window could not be made (no placeholder for the list).
    int DoModal();

    // Command handlers, one per button (and for the list's Insert key).
    void OnAddFiles();
    void OnRemoveFiles();
    void OnPlay();
    void OnStop();
    void OnBrowseFolder();
    void OnExtract();
    void OnAppAbout();
    // The Output Options dialog; its choices (and whether to ask before replacing files)
    // are remembered when OK closes it.
    void OnOutputOptions();
    // The Channels view of the file at the list's cursor row; its choice of channels goes
    // to that row when OK closes it. Nothing without a cursor row.
    void OnChannels();
    // Files and folders dropped on the window, or named on the command line, in order: a
    // folder adds the WAV files inside it and its sub-folders, sorted by path; a folder
    // that adds none is named in a message box once the event loop runs again.
    void OnDropFiles(const std::vector<std::string>& names);

    // CExtractSource, read by the extraction job on the runner's worker: the paths and the
    // destination as the last Extract found them.
    int GetItemCount() const override;
    CFilePath GetItemPath(int row) const override;
    std::string GetDestFolder() const override;
    // The options remembered when the last Extract started.
    SExtractOptions GetExtractOptions() const override;
    // The channels chosen for the row in the Channels view when the last Extract started.
    std::vector<uint32_t> GetItemChannels(int row) const override;
    // Failures and the abort, gathered for the completion view and the box after the run.
    void OnExtractEvent(EExtractEvent event) override;
    void OnFileFailed(const std::string& path, const std::string& reason) override;
    const CRunOutcome& GetRunOutcome() const { return m_outcome; }

    // The control with a dialog id, or nullptr.
    QWidget* GetItem(int id) const;
    CSourceFileList& GetSourceList() { return m_sourceList; }
    CWavePlayer& GetPlayer() { return m_player; }
    CTaskDlg& GetTaskDlg() { return m_taskDlg; }
    // True while the task runner's window is open.

    // Seam for tests: the chooser that Add and "..." ask (nullptr: Qt's file dialog). Its
    // ReportError is not used; the window shows chooser errors itself.
    void SetFileChooser(CFileChooser* chooser);
    // Seam for tests: how the Channels view measures levels.
    void SetLevelMeasureFunction(LevelMeasureFunction measure) { m_measureLevels = std::move(measure); }
    // The folder the next Add starts in is kept for the program's whole run, across
    // windows; this forgets it, as at program start.
    static void ResetLastAddPath();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // "&About Duosplit..." (string 101), the entry the system menu would carry,
    // "Output &Options..." and "&Channels...  Ctrl+K" (with a cursor row only).
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Enter reaches accept(): it does nothing. Escape, Exit and the close box reach
    // reject(): it ends the window unless the task runner is open.
    void accept() override;
    void reject() override;

private:
    bool OnInitDialog();
    void ConnectButtons();
    void NameControls();
    void MakeResizable();
    void SetControlsEnabled(bool enabled);
    CFileChooser& Chooser();
    std::string GetEditText() const;
    void SetEditText(const std::string& text);
    // About and Output Options; nothing while the task runner is open.
    void ShowContextMenu(const QPoint& globalPos);

    // Remembered between runs.
    void RestoreSettings();
    void SaveSettings();
    // The destination checks before a run; false when the run must not start.
    bool CheckDestination();
    bool AskForDestination();
    bool CheckOutputs(CDestinationCheck& check);
    // The job, followed by the completion view's account of how it ended.
    static void ExtractTask(CTaskRunner* task, void* user);
    void ShowFailures();
    void ReportFoldersNotAdded(const std::vector<SFolderNotAdded>& folders);
    void ShowPlayback();

    const SDialogTable& m_table;

    std::string m_strDestFolder;
    std::vector<CFilePath> m_extractPaths;   // the list's paths as Extract found them
    std::vector<std::vector<uint32_t>> m_extractChannels;   // and the rows' chosen channels
    LevelMeasureFunction m_measureLevels = MeasureChannelLevels;
    SExtractOptions m_extractOptions;        // the options as Extract found them
    CRunOutcome m_outcome;                   // how the last run ended
    CTaskDlg m_taskDlg;
    CWavePlayer m_player;
    CSourceFileList m_sourceList;
    QPixmap m_hIcon;
    QPixmap m_hSmallIcon;

    std::unique_ptr<CFileChooser> m_qtChooser;
    CFileChooser* m_chooser = nullptr;
    bool m_initFailed = false;
    bool m_taskOpen = false;
    std::vector<QWidget*> m_disabledControls;   // what SetControlsEnabled(false) disabled
    // Shows which file plays; after the list and the player, so it goes before them.
    std::unique_ptr<CPlayIndicator> m_playIndicator;
};
