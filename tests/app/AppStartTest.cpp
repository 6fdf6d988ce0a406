// The desktop program's start: its command line, and what the application object does to
// a new main window before it shows (the files named join the list, the log finds its place).
#include "AppCommandLine.h"
#include "MainDlg.h"
#include "SplitterApp.h"
#include "TaskRunner.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;

struct SLineCase
{
    const char* what;
    Paths args;
    EAppMode mode;
    Paths paths;
};

const SLineCase kLineCases[] = {
    // names keep their order; relative ones are taken from the current folder
    {"none", {}, EAppMode::Run, {}},
    {"relative, in order", {"b.wav", "a.wav"}, EAppMode::Run, {"/home/ann/b.wav", "/home/ann/a.wav"}},
    {"absolute kept", {"/data/x.wav", "y.wav"}, EAppMode::Run, {"/data/x.wav", "/home/ann/y.wav"}},
    {"leading ./ dropped", {"./x.wav", ".//sub/y.wav", "."}, EAppMode::Run,
     {"/home/ann/x.wav", "/home/ann/sub/y.wav", "/home/ann/"}},
    {"folder keeps its slash", {"sub/", "../up.wav"}, EAppMode::Run, {"/home/ann/sub/", "/home/ann/../up.wav"}},
    {"- alone is a name", {"-"}, EAppMode::Run, {"/home/ann/-"}},
    {"empty names nothing", {"", "a.wav"}, EAppMode::Run, {"/home/ann/a.wav"}},
    // after "--" everything is a name
    {"--", {"--", "-odd.wav", "--help"}, EAppMode::Run, {"/home/ann/-odd.wav", "/home/ann/--help"}},
    // --help and --version answer as soon as they are met
    {"--help", {"a.wav", "--help", "--bogus"}, EAppMode::Help, {}},
    {"-h", {"-h"}, EAppMode::Help, {}},
    {"--version", {"--version", "--help"}, EAppMode::Version, {}},
    {"--help after an unknown option", {"--bogus", "--help"}, EAppMode::Help, {}},
    // anything else that looks like an option is refused, and nothing is opened
    {"unknown option", {"a.wav", "-x", "b.wav"}, EAppMode::UsageError, {}},
};

TEST(AppCommandLine, NamesJoinInOrderAndOptionsAnswer)
{
    for (const SLineCase& c : kLineCases) {
        SCOPED_TRACE(c.what);
        const SAppCommandLine line = ParseAppCommandLine(c.args, "/home/ann");
        EXPECT_EQ(c.mode, line.mode);
        EXPECT_EQ(c.paths, line.paths);
    }
    EXPECT_EQ((Paths{"/a.wav"}), ParseAppCommandLine({"a.wav"}, "/").paths);
    EXPECT_EQ("duosplit: unknown option '-x' (try 'duosplit --help')\n",
              AppUsageErrorText(ParseAppCommandLine({"-x", "-y"}, "/").error));
    EXPECT_EQ(0u, AppVersionText().find("duosplit 1.1.0.1"));
}

TEST(AppStart, CommandLineFilesJoinTheListInOrderAsDroppedOnes)
{
    CTempFolder temp;
    fs::create_directories(temp.File("folder"));
    fs::create_directories(temp.File("slashed"));
    std::ofstream(temp.File("b.wav")) << "RIFF";
    std::ofstream(temp.File("a.wav")) << "RIFF";
    const SAppCommandLine line =
        ParseAppCommandLine({"b.wav", "folder", "missing.wav", temp.File("a.wav"), "slashed/"}, temp.Path());
    ASSERT_EQ(EAppMode::Run, line.mode);

    CMainDlg dlg;
    dlg.GetSourceList().AddFile("/earlier.wav");
    CSplitterApp::PrepareMainDlg(dlg, line.paths);

    // Nothing filters the names; a folder gets one trailing separator, as in a drop.
    const Paths expected{"/earlier.wav",         temp.File("b.wav"), temp.File("folder/"),
                         temp.File("missing.wav"), temp.File("a.wav"), temp.File("slashed/")};
    Paths rows;
    for (int row = 0; row < dlg.GetSourceList().GetItemCount(); ++row)
        rows.push_back(dlg.GetSourceList().GetItemPath(row).m_strPath);
    EXPECT_EQ(expected, rows);
}

TEST(AppStart, LogStaysBesideAProgramInTheBuildTree)
{
    CMainDlg dlg;
    CSplitterApp::PrepareMainDlg(dlg, {});
    EXPECT_EQ(0, dlg.GetSourceList().GetItemCount());
    dlg.GetTaskDlg().SetLogFileName("Duosplits.LOG");
    EXPECT_EQ(CTaskRunner::ExecutableFolder() + "Duosplits.LOG", dlg.GetTaskDlg().GetLogFileName());
}

}   // namespace
