#include "MainDlg.h"

#include "AboutDlg.h"
#include "AnchoredLayout.h"
#include "AppSettings.h"
#include "ChannelsDlg.h"
#include "DialogTemplate.h"
#include "DroppedFiles.h"
#include "ExtractChannelsTask.h"
#include "FilePathArray.h"
#include "PlayIndicator.h"
#include "QtFileChooser.h"
#include "Resources.h"
#include "SplitterApp.h"
#include "WaitCursor.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <cstring>

namespace {

const char kAddTitle[] = "Add WAV File(s)";
const char kFolderTitle[] = "Select Destination Folder";
const char kNoFilesText[] = "No Files Selected !";
const char kNoListText[] = "Can't create source files list control !";
const char kFoldersNotAddedText[] = "Nothing was added from:";
const char kNoWavFilesText[] = "no WAV file in it or its sub-folders";
const char kLogFileName[] = "Duosplits.LOG";
const char kListName[] = "Source Files List";
const char kListHint[] = "Use the [SPACE] key or the right mouse button to select or unselect an item of the list.";
constexpr uint32_t kLogLimit = 64000;
const char kOptionsMenuText[] = "Output &Options...";
const char kChannelsMenuText[] = "&Channels...\tCtrl+K";

// The choosers' answers come from whatever chooser is in place; their errors are the
// window's own message boxes, so that every box carries the application's title.
class CReportingChooser : public CFileChooser
{
public:
    explicit CReportingChooser(CFileChooser& inner) : m_inner(inner) {}
    bool ChooseFiles(const SChooserRequest& request, SChooserAnswer& answer) override
    {
        return m_inner.ChooseFiles(request, answer);
    }
    bool ChoosePath(const SChooserRequest& request, SChooserAnswer& answer) override
    {
        return m_inner.ChoosePath(request, answer);
    }
    void ReportError(const std::string& text) override { AfxMessageBox(text, QMessageBox::Critical); }

private:
    CFileChooser& m_inner;
};

// Where the next Add starts: made empty at the first Add, kept until the program ends.
CFilePath& LastAddPath()
{
    static CFilePath path;
    return path;
}

}   // namespace

CMainDlg::CMainDlg(const SDialogTable* table) :
    m_table(table ? *table : *FindDialogTable(kMainDialogId)), m_hIcon(LoadResIcon(kBigIconId)),
    m_hSmallIcon(LoadResIcon(kSmallIconId))
{
    CDialogTemplate(m_table).Build(this);
    ConnectButtons();
    m_initFailed = !OnInitDialog();
}

CMainDlg::~CMainDlg() = default;

// A missing list placeholder is a broken window: say so and let DoModal end at once.
bool CMainDlg::OnInitDialog()
{
    // The system menu belongs to the window manager: the About entry goes into the window's
    // context menu (contextMenuEvent), and F1 opens the box as well.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this, &CMainDlg::OnAppAbout);
    // The desktop's key for a context menu, where the menu key is missing; at the focused
    // control, as the menu key opens it.
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this), &QShortcut::activated, this, [this] {
        const QWidget* focus = focusWidget() ? focusWidget() : this;
        ShowContextMenu(focus->mapToGlobal(focus->rect().center()));
    });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), this), &QShortcut::activated, this,
            &CMainDlg::OnChannels);
    QIcon icon(m_hIcon);
    icon.addPixmap(m_hSmallIcon);
    setWindowIcon(icon);
    setAcceptDrops(true);

    QWidget* frame = GetItem(kIdListFrame);
    if (frame == nullptr) {
        AfxMessageBox(kNoListText, QMessageBox::Warning);
        return false;
    }
    // Created last, so the list is the last stop of the tab order. The frame hands on the
    // focus that its label's access key gives it.
    m_sourceList.Create(this, frame->geometry().adjusted(2, 2, -2, -2));
    frame->setFocusProxy(&m_sourceList);
    NameControls();
    MakeResizable();
    connect(&m_sourceList, &CSourceFileList::AddCommandRequested, this, &CMainDlg::OnAddFiles);
    m_playIndicator =
        std::make_unique<CPlayIndicator>(m_player, m_sourceList, qobject_cast<QAbstractButton*>(GetItem(kIdPlay)),
                                         qobject_cast<QAbstractButton*>(GetItem(kIdStop)));
    if (QWidget* add = GetItem(kIdAddFiles))
        add->setFocus();
    RestoreSettings();
    return true;
}

// No button is a default button: the dialog would otherwise make the first one the default
// when it is shown, and Enter in the edit box would press it.
void CMainDlg::ConnectButtons()
{
    const struct
    {
        int id;
        void (CMainDlg::*handler)();
    } commands[] = {
        {kIdAddFiles, &CMainDlg::OnAddFiles},
        {kIdRemoveFiles, &CMainDlg::OnRemoveFiles},
        {kIdPlay, &CMainDlg::OnPlay},
        {kIdStop, &CMainDlg::OnStop},
        {kIdBrowseFolder, &CMainDlg::OnBrowseFolder},
        {kIdExtract, &CMainDlg::OnExtract},
        {kIdAppAbout, &CMainDlg::OnAppAbout},
        {kIdCancel, &CMainDlg::reject},
    };
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        button->setAutoDefault(false);
    for (const auto& c : commands)
        if (auto* button = qobject_cast<QAbstractButton*>(GetItem(c.id)))
            connect(button, &QAbstractButton::clicked, this, c.handler);
}

// The names a screen reader gives the controls whose text says too little or nothing: a
// name is what the control is, the description how to use it.
void CMainDlg::NameControls()
{
    m_sourceList.setAccessibleName(QString::fromUtf8(kListName));
    m_sourceList.setAccessibleDescription(QString::fromUtf8(kListHint));
    const struct
    {
        int id;
        const char* name;
    } names[] = {
        {kIdListFrame, kListName},
        {kIdDestFolder, "Destination Folder"},
        {kIdBrowseFolder, "Choose destination folder"},
    };
    for (const auto& n : names)
        if (QWidget* control = GetItem(n.id))
            control->setAccessibleName(QString::fromUtf8(n.name));
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (!label->pixmap().isNull())
            label->setAccessibleName(windowTitle());   // the icon
}

// ---------------------------------------------------------------------------------------
// Size and place

// Which edge a control belongs to follows from where it stands against the list: what
// lies below the list stays by the bottom edge, what starts right of the list's middle by
// the right edge; the list takes the extra room both ways and the destination edit box
// the extra width.
void CMainDlg::MakeResizable()
{
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto* layout = new CAnchoredLayout(this);
    QWidget* frame = GetItem(kIdListFrame);
    QWidget* edit = GetItem(kIdDestFolder);
    const QRect list = frame->geometry();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect r = child->geometry();
        unsigned anchors = 0;
        if (child == frame || child == &m_sourceList) {
            anchors = CAnchoredLayout::TakeWidth | CAnchoredLayout::TakeHeight;
        } else if (r.top() > list.bottom()) {
            anchors = CAnchoredLayout::AnchorBottom;
            if (r.left() > list.center().x())
                anchors |= CAnchoredLayout::AnchorRight;
            if (child == edit)
                anchors |= CAnchoredLayout::TakeWidth;
        }
        layout->SetAnchors(child, anchors);
    }
    m_sourceList.SetLastColumnFills(1);
}

int CMainDlg::DoModal()
{
    if (m_initFailed)
        return kIdCancel;
    return exec();
}

QWidget* CMainDlg::GetItem(int id) const { return CDialogTemplate::GetItem(this, id); }

void CMainDlg::SetFileChooser(CFileChooser* chooser) { m_chooser = chooser; }

CFileChooser& CMainDlg::Chooser()
{
    if (m_chooser != nullptr)
        return *m_chooser;
    if (!m_qtChooser)
        m_qtChooser = std::make_unique<CQtFileChooser>(this);
    return *m_qtChooser;
}

void CMainDlg::ResetLastAddPath() { LastAddPath() = CFilePath(); }

// Paths cross between the edit box and the file system as the file system's bytes.
std::string CMainDlg::GetEditText() const
{
    auto* edit = qobject_cast<QLineEdit*>(GetItem(kIdDestFolder));
    return edit ? QFile::encodeName(edit->text()).toStdString() : std::string();
}

void CMainDlg::SetEditText(const std::string& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(GetItem(kIdDestFolder)))
        edit->setText(QFile::decodeName(QByteArray::fromStdString(text)));
}

// ---------------------------------------------------------------------------------------
// Commands

// The chooser always opens on the WAV filter: the index it answers with is not kept.
void CMainDlg::OnAddFiles()
{
    CFilePathArray files;
    int filterIndex = 0;
    CReportingChooser chooser(Chooser());
    if (!files.SelectFiles(LastAddPath(), kAddTitle, WavFileFilters(), filterIndex, chooser))
        return;
    const CWaitCursor wait;
    for (int i = 0; i < files.GetSize(); ++i)
        m_sourceList.AddFile(files.GetAt(i).m_strPath);
}

void CMainDlg::OnRemoveFiles() { m_sourceList.RemoveSelected(); }

// The file at the cursor row plays, selected or not; a file that cannot be played is
// simply not heard.
void CMainDlg::OnPlay()
{
    const int row = m_sourceList.GetCursorRow();
    if (row >= 0 && row < m_sourceList.GetItemCount()) {
        m_player.Play(m_sourceList.GetItemPath(row).m_strPath);
        ShowPlayback();
    }
}

void CMainDlg::OnStop()
{
    m_player.Stop();
    ShowPlayback();
}

void CMainDlg::ShowPlayback()
{
    if (m_playIndicator)
        m_playIndicator->Update();
}

// Whatever the user typed goes to Extract unchecked; the chooser only replaces it.
void CMainDlg::OnBrowseFolder()
{
    CFilePath folder(GetEditText());
    int filterIndex = 0;
    CReportingChooser chooser(Chooser());
    if (folder.SelectFolder(kFolderTitle, WavFileFilters(), filterIndex, chooser))
        SetEditText(folder.GetDirectory());
}

void CMainDlg::OnExtract()
{
    m_player.Stop();
    ShowPlayback();
    if (m_sourceList.GetItemCount() < 1) {
        AfxMessageBox(kNoFilesText);
        return;
    }
    m_extractPaths.clear();
    m_extractChannels.clear();
    for (int row = 0; row < m_sourceList.GetItemCount(); ++row) {
        m_extractPaths.push_back(m_sourceList.GetItemPath(row));
        m_extractChannels.push_back(m_sourceList.GetItemChannels(row));
    }
    if (!CheckDestination())
        return;
    m_strDestFolder = GetEditText();
    CAppSettings settings;
    settings.SetDestFolder(m_strDestFolder);
    m_extractOptions = settings.GetExtractOptions();
    m_outcome.Reset();
    m_taskDlg.SetLogFileName(kLogFileName);
    m_taskDlg.SetTaskProc(&CMainDlg::ExtractTask, this);
    m_taskDlg.CloseWhenDone = 0;
    m_taskDlg.KeepAbortedPos = 1;
    m_taskDlg.SetLogOptions(0, 0, kLogLimit);
    // The worker has its own copy of the paths; the list stays put anyway, so that what
    // the window shows is what is being split.
    SetControlsEnabled(false);
    m_taskOpen = true;
    m_taskDlg.DoModal();
    m_taskOpen = false;
    SetControlsEnabled(true);
    ShowFailures();
    // The window saved the log as it closed; a failed save left the old file as it was.
    if (!m_taskDlg.GetLogSaveError().empty())
        AfxMessageBox("Can't save the log file " + m_taskDlg.GetLogFileName() + " : " + m_taskDlg.GetLogSaveError());
}

void CMainDlg::OnChannels()
{
    const int row = m_sourceList.GetCursorRow();
    if (m_taskOpen || row < 0 || row >= m_sourceList.GetItemCount())
        return;
    CChannelsDlg view(m_sourceList.GetItemEntry(row), this, m_measureLevels);
    if (view.DoModal())
        m_sourceList.SetItemChannels(row, view.GetChosenChannels(), view.GetChannelCount());
}

void CMainDlg::OnAppAbout()
{
    CAboutDlg about(this);
    about.DoModal();
}

// The window itself stays enabled: its children include the progress window, which a
// disabled owner would disable with it. Its controls go grey and the progress window is
// modal, so nothing reaches them.
void CMainDlg::SetControlsEnabled(bool enabled)
{
    if (enabled) {
        for (QWidget* control : m_disabledControls)
            control->setEnabled(true);
        m_disabledControls.clear();
        return;
    }
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && child->isEnabled()) {
            child->setEnabled(false);
            m_disabledControls.push_back(child);
        }
    }
}

// ---------------------------------------------------------------------------------------
// The extraction job's source

int CMainDlg::GetItemCount() const { return int(m_extractPaths.size()); }

CFilePath CMainDlg::GetItemPath(int row) const { return m_extractPaths[size_t(row)]; }

std::vector<uint32_t> CMainDlg::GetItemChannels(int row) const
{
    return size_t(row) < m_extractChannels.size() ? m_extractChannels[size_t(row)] : std::vector<uint32_t>();
}

std::string CMainDlg::GetDestFolder() const { return m_strDestFolder; }

// ---------------------------------------------------------------------------------------
// Keys, closing and drops

void CMainDlg::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A focused button takes Enter as a press, as a dialog box's buttons do.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled())
            button->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A right click anywhere but on the list (which keeps its right button for the selection),
// the menu key, or Shift+F10.
void CMainDlg::contextMenuEvent(QContextMenuEvent* event) { ShowContextMenu(event->globalPos()); }

void CMainDlg::ShowContextMenu(const QPoint& globalPos)
{
    if (m_taskOpen)
        return;
    const std::string text = LoadResString(kAboutMenuTextId);
    QMenu menu(this);
    const QAction* about = text.empty() ? nullptr : menu.addAction(QString::fromStdString(text));
    const QAction* options = menu.addAction(QString::fromLatin1(kOptionsMenuText));
    QAction* channels = menu.addAction(QString::fromLatin1(kChannelsMenuText));
    const int row = m_sourceList.GetCursorRow();
    channels->setEnabled(row >= 0 && row < m_sourceList.GetItemCount());
    const QAction* chosen = menu.exec(globalPos);
    if (chosen != nullptr && chosen == about)
        OnAppAbout();
    else if (chosen != nullptr && chosen == options)
        OnOutputOptions();
    else if (chosen != nullptr && chosen == channels)
        OnChannels();
}

void CMainDlg::accept() {}

void CMainDlg::reject()
{
    if (m_taskOpen)
        return;
    SaveSettings();
    QDialog::reject();
}

void CMainDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_taskOpen && HasDroppedFiles(event->mimeData()))
        event->acceptProposedAction();
}

void CMainDlg::dragMoveEvent(QDragMoveEvent* event)
{
    if (!m_taskOpen && HasDroppedFiles(event->mimeData()))
        event->acceptProposedAction();
}

void CMainDlg::dropEvent(QDropEvent* event)
{
    if (m_taskOpen || !HasDroppedFiles(event->mimeData()))
        return;
    event->acceptProposedAction();
    OnDropFiles(DroppedFileNames(event->mimeData()));
}

// A folder stands for the WAV files inside it; other names join as they are, so that a
// file that cannot be split shows why in its row.
void CMainDlg::OnDropFiles(const std::vector<std::string>& names)
{
    CFilePathArray files;
    std::vector<SFolderNotAdded> notAdded;
    const CWaitCursor wait;
    files.AddDroppedFiles(names, &notAdded);
    for (int i = 0; i < files.GetSize(); ++i)
        m_sourceList.AddFile(files.GetAt(i).m_strPath);
    ReportFoldersNotAdded(notAdded);
}

// Said once the event loop runs again: a box opened inside the drop would hold the file
// manager's drag until it closes, and names from the command line come before the window
// shows.
void CMainDlg::ReportFoldersNotAdded(const std::vector<SFolderNotAdded>& folders)
{
    if (folders.empty())
        return;
    std::string text = kFoldersNotAddedText;
    for (const SFolderNotAdded& folder : folders)
        text += "\n" + folder.folder + " : " + (folder.error == 0 ? kNoWavFilesText : std::strerror(folder.error));
    QTimer::singleShot(0, this, [text] { AfxMessageBox(text, QMessageBox::Information); });
}
