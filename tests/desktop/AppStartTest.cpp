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
    Paths paths;   // "@" stands for the current folder
};

const SLineCase kLineCases[] = {
    // names keep their order; relative ones are taken from the current folder
    {"none", {}, EAppMode::Run, {}},
    {"relative, in order", {"b.wav", "a.wav"}, EAppMode::Run, {"@/b.wav", "@/a.wav"}},
    {"absolute kept as given", {"/data/./x.wav", "y.wav"}, EAppMode::Run, {"/data/./x.wav", "@/y.wav"}},
    // the folder part as the system resolves it; the name part as given
    {"./ and ..",
     {"./x.wav", ".//sub/y.wav", "sub/../z.wav", "sub/.."},
     EAppMode::Run,
     {"@/x.wav", "@/sub/y.wav", "@/z.wav", "@/"}},
    {"folders", {".", "sub", "sub/", "sub/."}, EAppMode::Run, {"@/", "@/sub", "@/sub/", "@/sub/"}},
    {"a folder that is not there", {"gone/./x.wav"}, EAppMode::Run, {"@/gone/./x.wav"}},
    {"- alone is a name", {"-"}, EAppMode::Run, {"@/-"}},
    {"empty names nothing", {"", "a.wav"}, EAppMode::Run, {"@/a.wav"}},
    // after "--" everything is a name
    {"--", {"--", "-odd.wav", "--help"}, EAppMode::Run, {"@/-odd.wav", "@/--help"}},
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
    CTempFolder temp;
    const std::string cwd = fs::canonical(temp.Path()).string();
    fs::create_directories(cwd + "/sub");
    for (const SLineCase& c : kLineCases) {
        SCOPED_TRACE(c.what);
        Paths expected;
        for (const std::string& path : c.paths)
            expected.push_back(path[0] == '@' ? cwd + path.substr(1) : path);
        const SAppCommandLine line = ParseAppCommandLine(c.args, cwd);
        EXPECT_EQ(c.mode, line.mode);
        EXPECT_EQ(expected, line.paths);
    }
    EXPECT_EQ((Paths{"/a.wav"}), ParseAppCommandLine({"a.wav"}, "/").paths);
    EXPECT_EQ("duosplit: unknown option '-x' (try 'duosplit --help')\n",
              AppUsageErrorText(ParseAppCommandLine({"-x", "-y"}, "/").error));
    EXPECT_EQ("unknown option '-?[2J'",
              ParseAppCommandLine({"-\x1b[2J"}, "/").error);   // nothing reaches the terminal raw
    EXPECT_EQ(0u, AppVersionText().find("duosplit 1.1.0.1"));
}

TEST(AppStart, CommandLineFilesJoinTheListInOrderAsDroppedOnes)
{
    CTempFolder temp;
    const std::string cwd = fs::canonical(temp.Path()).string();
    fs::create_directories(cwd + "/folder/sub");
    fs::create_directories(cwd + "/slashed");
    std::ofstream(cwd + "/folder/sub/c.wav") << "RIFF";
    std::ofstream(cwd + "/folder/B.WAV") << "RIFF";
    std::ofstream(cwd + "/b.wav") << "RIFF";
    std::ofstream(cwd + "/a.wav") << "RIFF";
    const SAppCommandLine line =
        ParseAppCommandLine({"b.wav", "folder", "missing.wav", cwd + "/a.wav", "slashed/"}, cwd);
    ASSERT_EQ(EAppMode::Run, line.mode);

    CMainDlg dlg;
    dlg.GetSourceList().AddFile("/earlier.wav");
    CSplitterApp::PrepareMainDlg(dlg, line.paths);

    // Names of files join as they are; a folder adds its WAV files, as in a drop (the empty
    // one none).
    const Paths expected{"/earlier.wav",       cwd + "/b.wav", cwd + "/folder/B.WAV", cwd + "/folder/sub/c.wav",
                         cwd + "/missing.wav", cwd + "/a.wav"};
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
    EXPECT_EQ(CTaskLog::ExecutableFolder() + "Duosplits.LOG", dlg.GetTaskDlg().GetLogFileName());
}

}   // namespace
