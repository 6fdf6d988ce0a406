#include "QtFileChooser.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>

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
// chooser whose only answer is a folder.
class CPathDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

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
};

class CDialogSetup
{
public:
    CDialogSetup(QFileDialog& dialog, const SChooserRequest& request) : m_dialog(dialog), m_filters(request.filters)
    {
        dialog.setOption(QFileDialog::DontUseNativeDialog);   // the widget dialog lets "*.*" list every file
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

} // namespace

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
        dialog.selectFile(FromBytes(request.proposedName));
    return Run(dialog, setup, answer);
}

void CQtFileChooser::ReportError(const std::string& text)
{
    QMessageBox::critical(m_parent, ApplicationTitle(), QString::fromStdString(text));
}

QString ApplicationTitle()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}
