// duosplit: the desktop program. Its one window is the main window; when it closes, the
// program ends. The files and folders named on the command line join its list.
#include "AppCommandLine.h"
#include "OpenFilesLimit.h"
#include "SplitterApp.h"

#include <csignal>
#include <cstdio>

namespace {

int Print(const std::string& text, std::FILE* stream, int status)
{
    std::fputs(text.c_str(), stream);
    return std::fflush(stream) != 0 && status == 0 ? 1 : status;
}

}   // namespace

int main(int argc, char** argv)
{
    // A write past the file size limit (ulimit -f) fails with EFBIG, so that output fails
    // with its reason instead of the program ending with a half-written run.
    std::signal(SIGXFSZ, SIG_IGN);
    RaiseOpenFilesLimit();   // a file of many channels is then read once
    // --help and --version answer before Qt looks for a display.
    const SAppCommandLine early = ParseAppCommandLine({argv + 1, argv + argc}, std::string());
    if (early.mode == EAppMode::Help)
        return Print(AppHelpText(), stdout, 0);
    if (early.mode == EAppMode::Version)
        return Print(AppVersionText(), stdout, 0);

    CSplitterApp theApp(argc, argv);   // takes Qt's own options out of argv
    const SAppCommandLine line = ParseAppCommandLine({argv + 1, argv + argc}, CurrentFolder());
    if (line.mode == EAppMode::UsageError)
        return Print(AppUsageErrorText(line.error), stderr, 2);
    theApp.SetStartFiles(line.paths);
    theApp.InitInstance();
    return 0;
}
