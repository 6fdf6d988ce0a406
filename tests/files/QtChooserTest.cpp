#include "DroppedFiles.h"
#include "FilePathArray.h"
#include "QtFileChooser.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QScreen>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A folder of files, and one application for the whole run.
class QtFiles : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "files_ui_tests";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
    }

    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("duosplit-qtfiles-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "folder");
        for (const char* name : {"a.wav", "B.WAV", "c.txt", "noext", "100%.wav"})
            std::ofstream(m_dir / name).close();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Dir() const { return m_dir.string(); }

    fs::path m_dir;
};

// Runs `act` on the modal dialog once it shows, while the chooser call blocks.
void WhenDialogShows(std::function<void(QFileDialog*)> act)
{
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        act(dialog);
    });
    // Should the dialog stay open through a fault, close it rather than hang the run.
    QTimer::singleShot(20000, [] {
        while (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
}

// The names the dialog's list shows in `folder`, sorted. The model reads the folder on a
// thread of its own, so this waits (up to the usual five seconds) for `expected`.
QStringList ListedNames(QFileDialog* dialog, const QString& folder, const QStringList& expected)
{
    auto* model = dialog->findChild<QFileSystemModel*>();
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    const auto read = [&] {
        const QModelIndex root = model->index(folder);
        names.clear();
        for (int i = 0; i < model->rowCount(root); ++i)
            if (!list->isRowHidden(i))
                names << model->fileName(model->index(i, 0, root));
        names.sort();
        return names == expected;
    };
    if (!QTest::qWaitFor(read))
        read();
    return names;
}

void TypeAndAccept(QFileDialog* dialog, const QString& text)
{
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nullptr, edit);
    edit->setText(text);   // typed whole: keystrokes would open the completer's popup
    QTest::keyClick(edit, Qt::Key_Return);
}

}   // namespace

TEST_F(QtFiles, FilesChooserShowsTitleFolderAndFilters)
{
    struct SCase
    {
        int filterIndex;
        QStringList listed;
        int answeredIndex;
    };
    const SCase cases[] = {
        // WAV files in any case of the extension
        {0, {"100%.wav", "B.WAV", "a.wav", "folder"}, 1},
        // every file, with or without a dot
        {2, {"100%.wav", "B.WAV", "a.wav", "c.txt", "folder", "noext"}, 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.filterIndex);
        QStringList listed;
        WhenDialogShows([&](QFileDialog* dialog) {
            EXPECT_EQ("Add WAV File(s)", dialog->windowTitle());
            EXPECT_EQ(QString::fromStdString(Dir()), dialog->directory().absolutePath());
            EXPECT_EQ((QStringList{"Windows WAV Audio File (*.wav)", "All Files (*.*)"}), dialog->nameFilters());
            listed = ListedNames(dialog, QString::fromStdString(Dir()), c.listed);
            TypeAndAccept(dialog, "\"B.WAV\" \"100%.wav\"");
        });
        CQtFileChooser chooser;
        SChooserAnswer answer;
        ASSERT_TRUE(chooser.ChooseFiles({"Add WAV File(s)", WavFileFilters(), c.filterIndex, Dir() + "/", ""}, answer));
        EXPECT_EQ(c.listed, listed);
        EXPECT_EQ((std::vector<std::string>{Dir() + "/B.WAV", Dir() + "/100%.wav"}), answer.paths);
        EXPECT_EQ(c.answeredIndex, answer.filterIndex);
    }
}

TEST_F(QtFiles, SelectFilesThroughTheDialogAndCancel)
{
    CQtFileChooser chooser;
    CFilePath remembered(Dir() + "/folder/");
    int filterIndex = 0;

    WhenDialogShows([](QFileDialog* dialog) { dialog->reject(); });
    CFilePathArray cancelled;
    EXPECT_EQ(0, cancelled.SelectFiles(remembered, "Add WAV File(s)", WavFileFilters(), filterIndex, chooser));
    EXPECT_EQ(0, cancelled.GetSize());
    EXPECT_EQ(Dir() + "/folder/", remembered.m_strPath);

    WhenDialogShows([&](QFileDialog* dialog) { TypeAndAccept(dialog, QString::fromStdString(Dir() + "/a.wav")); });
    CFilePathArray files;
    EXPECT_EQ(1, files.SelectFiles(remembered, "Add WAV File(s)", WavFileFilters(), filterIndex, chooser));
    ASSERT_EQ(1, files.GetSize());
    EXPECT_EQ(Dir() + "/a.wav", files.GetAt(0).m_strPath);
    EXPECT_EQ(Dir() + "/", remembered.m_strPath);
}

TEST_F(QtFiles, FolderChooserProposesDirectoryAndRefusesAMissingFolder)
{
    bool refused = false;
    WhenDialogShows([&](QFileDialog* dialog) {
        EXPECT_EQ("Select Destination Folder", dialog->windowTitle());
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_EQ("Directory", edit->text());
        // A name in a folder that does not exist keeps the dialog open behind a warning.
        QTimer::singleShot(0, [&, dialog] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            refused = box != nullptr;
            if (box)
                box->accept();
            EXPECT_TRUE(dialog->isVisible());
            TypeAndAccept(dialog, QString::fromStdString(Dir() + "/folder/Directory"));
        });
        TypeAndAccept(dialog, QString::fromStdString(Dir() + "/missing/Directory"));
    });
    CQtFileChooser chooser;
    CFilePath path(Dir() + "/");
    int filterIndex = 0;
    EXPECT_EQ(1, path.SelectFolder("Select Destination Folder", WavFileFilters(), filterIndex, chooser));
    EXPECT_TRUE(refused);
    EXPECT_EQ(Dir() + "/folder/", path.GetDirectory());
    EXPECT_EQ(1, filterIndex);
}

namespace {

// A window that collects dropped names the way the main window does.
class CDropTarget : public QWidget
{
public:
    CDropTarget() { setAcceptDrops(true); }
    CFilePathArray files;
    int result = -1;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (HasDroppedFiles(e->mimeData()))
            e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override
    {
        result = files.AddDroppedFiles(DroppedFileNames(e->mimeData()));
        e->acceptProposedAction();
    }
};

int Drop(CDropTarget& target, const QList<QUrl>& urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPointF at(10, 10);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    if (!enter.isAccepted())
        return -2;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return target.result;
}

}   // namespace

TEST_F(QtFiles, DroppedFilesAndFoldersJoinInDropOrder)
{
    CDropTarget target;
    target.show();
    const auto local = [&](const std::string& rel) { return QUrl::fromLocalFile(QString::fromStdString(Dir() + rel)); };
    // The empty folder adds nothing, the whole folder its WAV files; a URL of no local file
    // is no name.
    EXPECT_EQ(
        1,
        Drop(target,
             {local("/c.txt"), local("/folder"), QUrl("https://example.org/x.wav"), local("/100%.wav"), local("/")}));
    std::vector<std::string> texts;
    for (int i = 0; i < target.files.GetSize(); ++i)
        texts.push_back(target.files.GetAt(i).m_strPath);
    EXPECT_EQ((std::vector<std::string>{Dir() + "/c.txt", Dir() + "/100%.wav", Dir() + "/100%.wav", Dir() + "/a.wav",
                                        Dir() + "/B.WAV"}),
              texts);
    // A drag without URLs is not taken.
    CDropTarget other;
    QMimeData text;
    text.setText("a.wav");
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&other, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// The choosers open large enough for the detail view's columns and keep the size the user
// gives them while the program runs.
TEST_F(QtFiles, ChoosersOpenLargeAndKeepTheirSize)
{
    CQtFileChooser chooser;
    SChooserAnswer answer;
    const SChooserRequest request{"Add WAV File(s)", WavFileFilters(), 0, Dir() + "/", ""};
    QSize first;
    WhenDialogShows([&](QFileDialog* dialog) {
        first = dialog->size();
        dialog->resize(first - QSize(40, 30));   // as the user drags its corner
        dialog->reject();
    });
    EXPECT_FALSE(chooser.ChooseFiles(request, answer));
    const QSize screen = QApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(QSize(860, 540).boundedTo(screen), first);
    for (int i = 0; i < 2; ++i) {
        QSize next;
        WhenDialogShows([&](QFileDialog* dialog) {
            next = dialog->size();
            dialog->reject();
        });
        if (i == 0)
            EXPECT_FALSE(chooser.ChooseFiles(request, answer));
        else
            EXPECT_FALSE(CQtFileChooser().ChoosePath(request, answer));
        EXPECT_EQ(first - QSize(40, 30), next);
    }
}

// A folder typed into the name box and entered opens that folder and leaves no completer
// pop-up over the dialog; in the folder chooser "Directory" is proposed again there, so a
// second Enter accepts the folder shown.
TEST_F(QtFiles, ATypedFolderOpensItWithoutAPopupAndTheFolderChooserAcceptsIt)
{
    const QString folder = QString::fromStdString(Dir() + "/folder");
    struct SCase
    {
        bool folderChooser;
    };
    for (const SCase c : {SCase{false}, SCase{true}}) {
        SCOPED_TRACE(c.folderChooser);
        bool popupLeft = true;
        QString opened;
        QString proposed;
        WhenDialogShows([&](QFileDialog* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(nullptr, edit);
            // Typed whole (keystrokes would race the completer's model), with the pop-up open
            // as typing leaves it; Enter goes through the window, to the pop-up, as the
            // platform delivers it, and on to the name box.
            edit->setFocus();
            edit->setText(folder + "/");
            edit->completer()->setCompletionPrefix(folder + "/");
            edit->completer()->complete();
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
            QTest::qWait(50);
            opened = dialog->directory().absolutePath();
            popupLeft = edit->completer() && edit->completer()->popup()->isVisible();
            proposed = edit->text();
            if (c.folderChooser)
                QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
            else
                dialog->reject();
        });
        CQtFileChooser chooser;
        if (c.folderChooser) {
            CFilePath path(Dir() + "/");
            int filterIndex = 0;
            EXPECT_EQ(1, path.SelectFolder("Select Destination Folder", WavFileFilters(), filterIndex, chooser));
            EXPECT_EQ(Dir() + "/folder/", path.GetDirectory());
            EXPECT_EQ("Directory", proposed);
        } else {
            SChooserAnswer answer;
            EXPECT_FALSE(chooser.ChooseFiles({"Add WAV File(s)", WavFileFilters(), 0, Dir() + "/", ""}, answer));
        }
        EXPECT_EQ(folder, opened);
        EXPECT_FALSE(popupLeft);
    }
}
