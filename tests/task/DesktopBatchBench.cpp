// desktop_batch_bench: the desktop program's batch against the console's, on the same files.
//
//   desktop_batch_bench [--runs N] --cli PATH WORKDIR FILE...
//
// Runs the real main window, progress window and extraction job on Qt's offscreen
// platform (unless QT_QPA_PLATFORM says otherwise). The files are listed once; then each
// pair of runs, after one warm-up pair, splits them all into WORKDIR/out (emptied before
// every run) twice: once by the console program (PATH -q -d WORKDIR/out/ FILE..., its
// process from start to exit) and once by the desktop window (from the Extract command to
// its return after Close, the log saved: what a person waits for). Settings and the log go
// to WORKDIR too, never to the user's.
//
// Prints each pair, then the medians and the median of the pairs' ratios, desktop over
// console, on a last line "ratio R". Exits 1 when a run fails or any file fails to split.
#include "MainDlg.h"
#include "Resources.h"
#include "SplitterApp.h"
#include "TaskWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct SBenchArgs
{
    int runs = 5;
    std::string cli;
    std::string work;
    std::vector<std::string> files;
};

bool ParseArgs(int argc, char** argv, SBenchArgs& args)
{
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            args.runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--cli") == 0 && i + 1 < argc)
            args.cli = argv[++i];
        else
            return false;
    }
    if (i + 2 > argc || args.cli.empty())
        return false;
    args.work = fs::absolute(argv[i++]).string();
    for (; i < argc; ++i)
        args.files.push_back(fs::absolute(argv[i]).string());
    return true;
}

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void EmptyFolder(const std::string& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    sync();   // the previous run's writes are not this run's cost
}

// The console's whole process, its log lines thrown away as a terminal would not keep them.
double RunConsole(const SBenchArgs& args, const std::string& out, bool& ok)
{
    std::vector<std::string> words = {args.cli, "-q", "-d", out + "/"};
    words.insert(words.end(), args.files.begin(), args.files.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    int status = 0;
    ok = posix_spawn(&pid, args.cli.c_str(), &actions, nullptr, argv.data(), environ) == 0 &&
        waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double seconds = SecondsSince(start);
    posix_spawn_file_actions_destroy(&actions);
    return seconds;
}

// One desktop run: Extract, then Close as soon as the completion view offers it.
double RunDesktop(CMainDlg& dlg, bool& ok)
{
    QTimer closer;
    closer.setInterval(1);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        CTaskWindow* window = dlg.GetTaskDlg().GetWindow();
        auto* close = window ? qobject_cast<QPushButton*>(window->GetItem(kIdOk)) : nullptr;
        if (close && close->isVisible())
            close->click();
    });
    closer.start();
    const Clock::time_point start = Clock::now();
    dlg.OnExtract();
    const double seconds = SecondsSince(start);
    ok = dlg.GetRunOutcome().FailureBox().text.empty() && !dlg.GetRunOutcome().WasAborted();
    return seconds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}   // namespace

int main(int argc, char** argv)
{
    SBenchArgs args;
    if (!ParseArgs(argc, argv, args)) {
        std::fprintf(stderr, "usage: desktop_batch_bench [--runs N] --cli PATH WORKDIR FILE...\n");
        return 2;
    }
    const std::string out = args.work + "/out";
    fs::create_directories(args.work + "/config");
    setenv("XDG_CONFIG_HOME", (args.work + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (args.work + "/config").c_str(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetMessageBoxHook([](const std::string&, const std::string& text, QMessageBox::Icon) {
        std::fprintf(stderr, "box: %s\n", text.c_str());
    });
    SetQuestionHook([](const std::string&, const SQuestion&, bool&) { return 0; });

    CMainDlg dlg;
    dlg.GetTaskDlg().Log().SetProgramFolder(args.work);
    CTaskDlg::SetAppMainWindow(&dlg);
    dlg.show();
    for (const std::string& file : args.files)
        dlg.GetSourceList().AddFile(file);
    qobject_cast<QLineEdit*>(dlg.GetItem(kIdDestFolder))->setText(QString::fromStdString(out + "/"));

    std::vector<double> consoles, desktops, ratios;
    bool allOk = true;
    for (int run = 0; run <= args.runs; ++run) {
        bool consoleOk = false, desktopOk = false;
        EmptyFolder(out);
        const double console = RunConsole(args, out, consoleOk);
        EmptyFolder(out);
        const double desktop = RunDesktop(dlg, desktopOk);
        allOk = allOk && consoleOk && desktopOk;
        std::printf("%s %d: console %.3f s, desktop %.3f s, ratio %.3f%s\n", run == 0 ? "warm-up" : "pair", run,
                    console, desktop, desktop / console, consoleOk && desktopOk ? "" : " (a run failed)");
        if (run == 0)
            continue;
        consoles.push_back(console);
        desktops.push_back(desktop);
        ratios.push_back(desktop / console);
    }
    fs::remove_all(out);
    CTaskDlg::SetAppMainWindow(nullptr);
    std::printf("median console %.3f s, desktop %.3f s, %zu files\n", Median(consoles), Median(desktops),
                args.files.size());
    std::printf("ratio %.3f\n", Median(ratios));
    return allOk ? 0 : 1;
}
