#include "QtFileChooser.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QTreeView>

namespace {

QString FromBytes(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string ToBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Qt reads the patterns from the parentheses of a filter's text, so the visible text is
// the filter's text only when its pattern is written there the same way.
QStringList FilterTexts(const FileFilterList& filters)
{
    QStringList texts;
    for (const SFileFilter& f : filters)
        texts << QString::fromStdString(f.text);
    return texts;
}

// The path dialog refuses a name in a folder that does not exist, as the user expects of a
// chooser whose only answer is a folder. The proposed name comes back into the name box
// whenever the user opens another folder and leaves no name of a file there, so the
// folder shown can be accepted as it is.
class CPathDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void Propose(const QString& name)
    {
        m_proposed = name;
        selectFile(name);
        if (auto* model = findChild<QFileSystemModel*>())
            QObject::connect(model, &QFileSystemModel::rootPathChanged, this,
                             [this] { QTimer::singleShot(0, this, [this] { ProposeAgain(); }); });
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo info(files.front());
            if (!info.isDir() && !info.absoluteDir().exists()) {
                QMessageBox::warning(this, windowTitle(),
                                     QStringLiteral("The folder does not exist:\n%1").arg(info.absolutePath()));
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    // An empty box, or one that still holds the folder just typed and opened.
    void ProposeAgain()
    {
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (edit == nullptr || m_proposed.isEmpty())
            return;
        const QString typed = edit->text();
        if (typed.isEmpty() || QFileInfo(directory().filePath(typed)).isDir())
            edit->setText(m_proposed);
    }

    QString m_proposed;
};

// The size the user last gave a chooser, kept while the program runs; empty until then.
QByteArray& LastGeometry()
{
    static QByteArray geometry;
    return geometry;
}

// Large enough for the detail view's name, size, type and date columns.
constexpr int kChooserWidth = 860;
constexpr int kChooserHeight = 540;

// A folder path typed into the name box and accepted opens that folder: the completer's
// pop-up, opened while typing, has nothing more to offer there.
void HideCompleterPopup(QFileDialog& dialog)
{
    if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        if (edit->completer() && edit->completer()->popup())
            edit->completer()->popup()->hide();
}

class CDialogSetup
{
public:
    CDialogSetup(QFileDialog& dialog, const SChooserRequest& request) : m_dialog(dialog), m_filters(request.filters)
    {
        dialog.setOption(QFileDialog::DontUseNativeDialog);   // the widget dialog lets "*.*" list every file
        SetSize(dialog);
        SetColumns(dialog);
        QObject::connect(&dialog, &QDialog::finished, &dialog, [&dialog] { LastGeometry() = dialog.saveGeometry(); });
        if (auto* model = dialog.findChild<QFileSystemModel*>())
            QObject::connect(model, &QFileSystemModel::rootPathChanged, &dialog,
                             [&dialog] { QTimer::singleShot(0, &dialog, [&dialog] { HideCompleterPopup(dialog); }); });
        dialog.setWindowTitle(QString::fromStdString(request.title));
        if (!request.startFolder.empty())
            dialog.setDirectory(FromBytes(request.startFolder));
        if (m_filters.empty())
            return;
        const QStringList texts = FilterTexts(m_filters);
        dialog.setNameFilters(texts);
        const int index = request.filterIndex >= 1 && request.filterIndex <= texts.size() ? request.filterIndex : 1;
        dialog.selectNameFilter(texts[index - 1]);
        WidenAllFiles();
        // Connected after the dialog's own handler, so this runs after it has set the patterns.
        if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            QObject::connect(combo, &QComboBox::activated, &dialog, [this] { WidenAllFiles(); });
    }

    // The detail view's size, type and date columns as wide as their texts; the name
    // column takes the rest.
    static void SetColumns(QFileDialog& dialog)
    {
        auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        if (tree == nullptr || tree->header()->count() < 4)
            return;
        QHeaderView* header = tree->header();
        const QFontMetrics metrics(tree->font());
        const int padding = metrics.horizontalAdvance(QStringLiteral("MMM"));
        const QString date =
            QLocale::system().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
        header->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("1 023.99 KiB")) + padding);
        header->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("Folder Folder")) + padding);
        header->resizeSection(3, metrics.horizontalAdvance(date) + padding);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }

    // The size the user last gave a chooser, or one large enough for the detail view.
    static void SetSize(QFileDialog& dialog)
    {
        if (!LastGeometry().isEmpty() && dialog.restoreGeometry(LastGeometry()))
            return;
        QSize size(kChooserWidth, kChooserHeight);
        if (const QScreen* screen = dialog.screen())
            size = size.boundedTo(screen->availableGeometry().size());
        dialog.resize(size);
    }

    int SelectedFilterIndex() const
    {
        return static_cast<int>(FilterTexts(m_filters).indexOf(m_dialog.selectedNameFilter())) + 1;
    }

private:
    void WidenAllFiles()
    {
        const int i = SelectedFilterIndex() - 1;
        if (i < 0 || m_filters[static_cast<std::size_t>(i)].pattern != "*.*")
            return;
        if (auto* model = m_dialog.findChild<QFileSystemModel*>())
            model->setNameFilters({QStringLiteral("*")});
    }

    QFileDialog& m_dialog;
    FileFilterList m_filters;
};

bool Run(QFileDialog& dialog, const CDialogSetup& setup, SChooserAnswer& answer)
{
    if (dialog.exec() != QDialog::Accepted)
        return false;
    answer.paths.clear();
    for (const QString& file : dialog.selectedFiles())
        answer.paths.push_back(ToBytes(file));
    const int index = setup.SelectedFilterIndex();
    answer.filterIndex = index >= 1 ? index : 1;
    return true;
}

}   // namespace

bool CQtFileChooser::ChooseFiles(const SChooserRequest& request, SChooserAnswer& answer)
{
    QFileDialog dialog(m_parent);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const CDialogSetup setup(dialog, request);
    return Run(dialog, setup, answer);
}

bool CQtFileChooser::ChoosePath(const SChooserRequest& request, SChooserAnswer& answer)
{
    CPathDialog dialog(m_parent);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const CDialogSetup setup(dialog, request);
    if (!request.proposedName.empty())
        dialog.Propose(FromBytes(request.proposedName));
    return Run(dialog, setup, answer);
}

void CQtFileChooser::ReportError(const std::string& text)
{
    QMessageBox::critical(m_parent, ApplicationTitle(), QString::fromStdString(text));
}

QString ApplicationTitle() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }
