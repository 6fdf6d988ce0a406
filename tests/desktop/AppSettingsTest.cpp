// What the program remembers between runs: the settings file written and read back, a
// missing or damaged file, the main window restoring itself, and the Output Options
// dialog driven by keyboard.
#include "DesktopRunKit.h"
#include "OutputOptionsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

bool SameOptions(const SExtractOptions& a, const SExtractOptions& b)
{
    return a.depth == b.depth && a.dither == b.dither && a.metadata == b.metadata && a.names == b.names &&
        a.partial == b.partial && a.skipSilent == b.skipSilent && a.dedupe == b.dedupe;
}

bool IsDefault(const CAppSettings& settings)
{
    return settings.GetDestFolder().empty() && settings.GetWindowGeometry().isEmpty() &&
        settings.GetColumnWidths().empty() && !settings.GetReplaceWithoutAsking() &&
        SameOptions(SExtractOptions(), settings.GetExtractOptions());
}

class AppSettingsTest : public DesktopRunTest
{
protected:
    void WriteSettingsFile(const std::string& bytes)
    {
        fs::create_directories(fs::path(CAppSettings::FileName()).parent_path());
        WriteFileBytes(CAppSettings::FileName(), bytes);
    }
};

TEST_F(AppSettingsTest, ValuesAreWrittenAndReadBackAndADamagedFileGivesTheDefaults)
{
    EXPECT_EQ(0u, CAppSettings::FileName().find(qgetenv("XDG_CONFIG_HOME").toStdString() + "/duosplit/"));
    EXPECT_TRUE(IsDefault(CAppSettings()));   // no file

    SExtractOptions options;
    options.depth = EOutputDepth::Float32;
    options.dither = true;
    options.metadata = false;
    options.names = EOutputNames::Speakers;
    options.partial = true;
    options.skipSilent = true;
    options.dedupe = true;
    {
        CAppSettings settings;
        settings.SetDestFolder("/data/out \xC3\xA9t\xC3\xA9/");
        settings.SetWindowGeometry(QByteArray("\x01\x02geometry", 10));
        settings.SetColumnWidths({120, 0, 300});
        settings.SetReplaceWithoutAsking(true);
        settings.SetExtractOptions(options);
    }
    const CAppSettings read;
    EXPECT_EQ("/data/out \xC3\xA9t\xC3\xA9/", read.GetDestFolder());
    EXPECT_EQ(QByteArray("\x01\x02geometry", 10), read.GetWindowGeometry());
    EXPECT_EQ((std::vector<int>{120, 0, 300}), read.GetColumnWidths());
    EXPECT_TRUE(read.GetReplaceWithoutAsking());
    EXPECT_TRUE(SameOptions(options, read.GetExtractOptions()));
    for (const EOutputDepth depth : {EOutputDepth::Pcm16, EOutputDepth::Pcm24, EOutputDepth::Same}) {
        options.depth = depth;
        CAppSettings().SetExtractOptions(options);
        EXPECT_TRUE(SameOptions(options, CAppSettings().GetExtractOptions()));
    }
    for (const EOutputNames names : {EOutputNames::Numbers, EOutputNames::Tracks, EOutputNames::ProTools}) {
        options.names = names;
        CAppSettings().SetExtractOptions(options);
        EXPECT_EQ(names, CAppSettings().GetExtractOptions().names);
    }

    // A file from before the naming schemes: its track-names flag is the Tracks scheme,
    // unless a scheme is stored too; a scheme of no known name is the numbers.
    const struct
    {
        const char* bytes;
        EOutputNames names;
    } schemes[] = {
        {"[output]\ntrackNames=true\n", EOutputNames::Tracks},
        {"[output]\ntrackNames=false\n", EOutputNames::Numbers},
        {"[output]\ntrackNames=true\nnames=speakers\n", EOutputNames::Speakers},
        {"[output]\nnames=pro tools\n", EOutputNames::Numbers},
    };
    for (const auto& scheme : schemes) {
        SCOPED_TRACE(scheme.bytes);
        WriteSettingsFile(scheme.bytes);
        EXPECT_EQ(scheme.names, CAppSettings().GetExtractOptions().names);
    }

    const char* const damaged[] = {
        "\x89PNG\r\n\x1a\n\0\0\0\rIHDR garbage \xff\xfe",
        "[destination]\nreplaceWithoutAsking=maybe\n[window]\ncolumnWidths=12, -5, 40\n"
        "[output]\nsampleFormat=12\ndither=1\nmetadata=\n",
        "[window]\ncolumnWidths=wide\ngeometry=@ByteArray(\n",
    };
    for (const char* bytes : damaged) {
        SCOPED_TRACE(bytes);
        WriteSettingsFile(bytes);
        const CAppSettings settings;
        // A geometry of the wrong form is the window's to refuse (see below).
        EXPECT_EQ("", settings.GetDestFolder());
        EXPECT_TRUE(SameOptions(SExtractOptions(), settings.GetExtractOptions()));
        EXPECT_TRUE(settings.GetColumnWidths().empty());
        EXPECT_FALSE(settings.GetReplaceWithoutAsking());
        // Whatever was in the file, what is set now is kept.
        CAppSettings().SetDestFolder("/after/");
        EXPECT_EQ("/after/", CAppSettings().GetDestFolder());
    }
}

// Should a test block opening the FIFO at path (the settings read as a file), this opens
// its other end after a few seconds, again and again until Done, so that the test goes on
// and fails instead of hanging.
class CFifoRelease
{
public:
    explicit CFifoRelease(std::string path) : m_path(std::move(path)), m_thread([this] { Run(); }) {}
    ~CFifoRelease() { Done(); }
    void Done()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    bool Released() const { return m_released; }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::seconds(3), [this] { return m_done; }))
            return;
        m_released = true;
        while (!m_done) {
            lock.unlock();
            for (const int flags : {O_WRONLY | O_NONBLOCK, O_RDONLY | O_NONBLOCK})
                if (const int fd = ::open(m_path.c_str(), flags); fd >= 0)
                    ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            lock.lock();
        }
    }

    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

// A FIFO, a folder or a device in the settings file's place is never opened: the window
// opens at once with the defaults, what it would remember is not written, and the thing
// stays as it was.
TEST_F(AppSettingsTest, ANonRegularFileInTheSettingsPlaceGivesTheDefaultsAtOnceAndStaysAsItIs)
{
    const std::string path = CAppSettings::FileName();
    fs::create_directories(fs::path(path).parent_path());
    const struct
    {
        const char* what;
        std::function<bool()> make;
        std::function<bool()> unchanged;
    } places[] = {
        {"a FIFO", [&] { return ::mkfifo(path.c_str(), 0600) == 0; },
         [&] { return fs::is_fifo(fs::symlink_status(path)); }},
        {"a folder", [&] { return fs::create_directory(path); },
         [&] { return fs::is_directory(fs::symlink_status(path)) && fs::is_empty(path); }},
        // A null device of the test's own, never a link to the system's: a program that
        // replaced its settings file through a link would replace the system's device.
        {"a device", [&] { return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         [&] { return fs::is_character_file(fs::symlink_status(path)); }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        CloseWindow();
        fs::remove(path);
        if (!place.make()) {
            std::printf("no %s can be made here (%s): not tried\n", place.what, std::strerror(errno));
            OpenWindow();
            continue;
        }
        CFifoRelease release(path);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(IsDefault(CAppSettings()));
        OpenWindow();
        SetDestination("/data/out/");
        QTest::mouseClick(Button(kIdCancel), Qt::LeftButton);   // Exit remembers the window
        CAppSettings().SetDestFolder("/elsewhere/");
        EXPECT_TRUE(IsDefault(CAppSettings()));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        release.Done();
        EXPECT_FALSE(release.Released());
        EXPECT_LT(seconds, 2.0);
        EXPECT_TRUE(place.unchanged());
    }
    CloseWindow();
    fs::remove(path);
    OpenWindow();
}

// The destination, the window's place and the column widths come back in the next window;
// a damaged file opens the window as it was built.
TEST_F(AppSettingsTest, TheNextWindowComesBackAsTheLastOneWasLeft)
{
    const QSize builtSize = dlg->size();
    const QSize grown = builtSize + QSize(40, 30);
    SetDestination("/data/out/");
    dlg->resize(grown);
    dlg->move(QPoint(11, 23));   // a place where the grown window lies wholly on the screen
    const QPoint place = dlg->pos();
    QHeaderView* header = dlg->GetSourceList().GetHeader();
    ASSERT_GE(header->count(), 2);
    header->resizeSection(1, header->sectionSize(1) + 31);
    const int width = header->sectionSize(1);
    QTest::mouseClick(Button(kIdCancel), Qt::LeftButton);   // Exit
    ASSERT_FALSE(dlg->isVisible());
    CloseWindow();

    OpenWindow();
    EXPECT_EQ("/data/out/", Edit()->text().toStdString());
    EXPECT_EQ(place, dlg->pos());
    EXPECT_EQ(grown, dlg->size());
    EXPECT_EQ(width, dlg->GetSourceList().GetHeader()->sectionSize(1));
    CloseWindow();

    WriteSettingsFile("[window]\ngeometry=@ByteArray(broken)\ncolumnWidths=1, 2\n");
    OpenWindow();
    EXPECT_EQ("", Edit()->text().toStdString());
    EXPECT_EQ(builtSize, dlg->size());
    EXPECT_NE(1, dlg->GetSourceList().GetHeader()->sectionSize(0));
}

// The dialog opened from the context menu by keyboard alone: Shift+F10, the entry's
// access key, then each control's, Enter for OK; Escape leaves the choices as they were.
// Asking before replacing files is turned off here as "Don't ask again" turns it off.
// The run after it hands the job the remembered choices.
TEST_F(AppSettingsTest, OutputOptionsAreChosenByKeyboardAndRemembered)
{
    SExtractOptions shown;
    bool sized = true;
    int opened = 0;
    int seen = 0;
    const auto openOptions = [&](std::function<void(QWidget*)> inDialog) {
        WhenShown([] { return QApplication::activePopupWidget(); },
                  [&](QWidget* menu) { QTest::keyClick(menu, Qt::Key_O); });
        WhenShown([] { return qobject_cast<COutputOptionsDlg*>(QApplication::activeModalWidget()); },
                  [&, inDialog](QWidget* widget) {
                      auto* options = qobject_cast<COutputOptionsDlg*>(widget);
                      // Access keys work in the active window only; the platform activates it later.
                      EXPECT_TRUE(QTest::qWaitForWindowActive(options));
                      ++seen;
                      shown = options->GetOptions();
                      // Every text fits its control in the real font, inside the window.
                      for (QWidget* child : options->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                          sized = sized && options->rect().contains(child->geometry());
                          if (qobject_cast<QCheckBox*>(child) || qobject_cast<QLabel*>(child))
                              sized = sized && child->sizeHint().width() <= child->width();
                      }
                      inDialog(options);
                  });
        ++opened;
        dlg->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        Edit()->setFocus();
        QTest::keyClick(Edit(), Qt::Key_F10, Qt::ShiftModifier);
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return QApplication::activeModalWidget() == nullptr && QApplication::activePopupWidget() == nullptr; },
            5000));
    };

    openOptions([](QWidget* options) {
        auto* dialog = qobject_cast<COutputOptionsDlg*>(options);
        QTest::keyClick(options, Qt::Key_D, Qt::AltModifier);
        QTest::keyClick(options, Qt::Key_M, Qt::AltModifier);
        QTest::keyClick(options, Qt::Key_C, Qt::AltModifier);
        QTest::keyClick(options, Qt::Key_A, Qt::AltModifier);
        QTest::keyClick(options, Qt::Key_S, Qt::AltModifier);
        QTest::keyClick(options, Qt::Key_I, Qt::AltModifier);
        // An access key presses its check box as a click does, after a moment.
        EXPECT_TRUE(QTest::qWaitFor(
            [dialog] {
                return dialog->GetCheckBox(kIdDither)->isChecked() && !dialog->GetCheckBox(kIdMetadata)->isChecked() &&
                    dialog->GetCheckBox(kIdPartial)->isChecked() && !dialog->GetCheckBox(kIdAskReplace)->isChecked() &&
                    dialog->GetCheckBox(kIdSkipSilent)->isChecked() && dialog->GetCheckBox(kIdDedupe)->isChecked();
            },
            5000));
        QTest::keyClick(options, Qt::Key_F, Qt::AltModifier);
        EXPECT_TRUE(dialog->GetFormatList()->hasFocus());
        QTest::keyClick(dialog->GetFormatList(), Qt::Key_Down);   // "Same as the source"
        EXPECT_EQ(EOutputDepth::Same, dialog->GetOptions().depth);
        QTest::keyClick(options, Qt::Key_N, Qt::AltModifier);
        EXPECT_TRUE(dialog->GetNamesList()->hasFocus());
        QTest::keyClick(dialog->GetNamesList(), Qt::Key_End);   // "Pro Tools"
        EXPECT_EQ(EOutputNames::ProTools, dialog->GetOptions().names);
        QTest::keyClick(options, Qt::Key_Return);
    });
    EXPECT_EQ(opened, seen);
    EXPECT_TRUE(SameOptions(SExtractOptions(), shown));   // 16-bit, no dither, metadata, numbers
    EXPECT_TRUE(sized);
    SExtractOptions chosen;
    chosen.depth = EOutputDepth::Same;
    chosen.dither = true;
    chosen.metadata = false;
    chosen.partial = true;
    chosen.skipSilent = true;
    chosen.dedupe = true;
    chosen.names = EOutputNames::ProTools;
    EXPECT_TRUE(SameOptions(chosen, CAppSettings().GetExtractOptions()));
    EXPECT_TRUE(CAppSettings().GetReplaceWithoutAsking());

    openOptions([](QWidget* options) {
        QTest::keyClick(options, Qt::Key_S, Qt::AltModifier);
        QTest::keyClick(options, Qt::Key_Escape);
    });
    EXPECT_EQ(opened, seen);
    EXPECT_TRUE(SameOptions(chosen, shown));
    EXPECT_TRUE(SameOptions(chosen, CAppSettings().GetExtractOptions()));
    EXPECT_TRUE(CAppSettings().GetReplaceWithoutAsking());

    const std::string source = WriteWav("in/voice.wav", 1, {1, 2});
    SetSources({source});
    SetDestination(temp.File("in/"));
    EXPECT_TRUE(RunExtract());
    EXPECT_TRUE(SameOptions(chosen, dlg->GetExtractOptions()));
}

}   // namespace
