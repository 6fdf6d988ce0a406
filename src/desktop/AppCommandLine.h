#pragma once
// The command line of the desktop program:
//   duosplit [FILE|FOLDER]...   open the window with these in the source list
//   duosplit --help | --version
// Files and folders join the list in the order given, as dropped ones do: a folder as the
// WAV files inside it and its sub-folders. A relative name is taken from the current
// folder, its folder part resolved by the system (../a.wav shows the real folder), so that
// the list shows where the file is. "--" ends the options; "-" alone is a name. Qt's own options
// (-platform, -style, ...) are taken out by the application object before the names are
// read. No Qt here: --help and --version answer without a display.
#include <string>
#include <vector>

enum class EAppMode
{
    Run,
    Help,
    Version,
    UsageError
};

struct SAppCommandLine
{
    EAppMode mode = EAppMode::Run;
    std::vector<std::string> paths;   // Run: absolute names, in the order given
    std::string error;                // UsageError: one line without a newline
};

// Parses the arguments that follow the program's name; cwd is the current folder for
// relative names (no trailing '/' needed; the names' folders are looked up on disk). --help and --version win as soon as they are
// met, even after an unknown option.
SAppCommandLine ParseAppCommandLine(const std::vector<std::string>& args, const std::string& cwd);

// The current folder; empty when it cannot be read.
std::string CurrentFolder();

// The text --help prints, ending in a newline.
std::string AppHelpText();
// The line --version prints, ending in a newline.
std::string AppVersionText();
// The one-line usage error for stderr, ending in a newline.
std::string AppUsageErrorText(const std::string& error);
