#include "AppCommandLine.h"

#include "PrintablePath.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

#ifndef DUOSPLIT_VERSION
#define DUOSPLIT_VERSION "1.1.0.1"
#endif

namespace {

const char kProgram[] = "duosplit";

// A relative name from the current folder, its folder part resolved as the system resolves
// it, so that "../a.wav" or "./a.wav" shows the real folder (right across symbolic links);
// the name part stays as given. A folder that does not exist leaves the name as joined.
std::string Absolute(const std::string& name, const std::string& cwd)
{
    if (name.front() == '/' || cwd.empty())
        return name;
    const std::string joined = (cwd.back() == '/' ? cwd : cwd + '/') + name;
    size_t split = joined.rfind('/') + 1;
    const std::string last = joined.substr(split);
    if (last == "." || last == "..")
        split = joined.size();   // names a folder as a whole
    char* real = realpath(joined.substr(0, split).c_str(), nullptr);
    if (real == nullptr)
        return joined;
    std::string folder(real);
    std::free(real);
    if (folder.back() != '/')
        folder += '/';
    return folder + joined.substr(split);
}

}   // namespace

SAppCommandLine ParseAppCommandLine(const std::vector<std::string>& args, const std::string& cwd)
{
    SAppCommandLine line;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (arg.empty())
            continue;   // names no file, as an empty dropped name
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            line.paths.push_back(Absolute(arg, cwd));
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            return SAppCommandLine{EAppMode::Help, {}, {}};
        } else if (arg == "--version") {
            return SAppCommandLine{EAppMode::Version, {}, {}};
        } else if (line.error.empty()) {
            line.error = "unknown option '" + PrintablePath(arg) + "'";   // a later --help still answers
        }
    }
    if (!line.error.empty()) {
        line.mode = EAppMode::UsageError;
        line.paths.clear();
    }
    return line;
}

std::string CurrentFolder()
{
    std::string folder(4096, '\0');
    while (getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE)
            return std::string();
        folder.resize(folder.size() * 2);
    }
    folder.resize(folder.find('\0'));
    return folder;
}

std::string AppHelpText()
{
    return std::string("Usage: ") + kProgram + " [FILE|FOLDER]...\n" +
        "Open the Duosplit window, which splits the channels of RIFF WAVE files into one\n"
        "16-bit PCM mono file per channel. Every FILE joins the source list in the order\n"
        "given, as files dropped on the window do; a FOLDER adds the WAV files inside it and\n"
        "its sub-folders, sorted by path.\n"
        "\n"
        "  -h, --help   print this help and exit\n"
        "  --version    print the version and exit\n"
        "  --           what follows is a name even when it begins with '-'\n"
        "Qt's own options (-platform, -style, -display ...) are understood too.\n"
        "\n"
        "The log of every run is kept in Duosplits.LOG beside the program when its folder can\n"
        "be written, otherwise in $XDG_STATE_HOME/duosplit/ (~/.local/state/duosplit/).\n"
        "To split files from a console, use duosplit-cli.\n";
}

std::string AppVersionText() { return std::string(kProgram) + " " + DUOSPLIT_VERSION + "\n"; }

std::string AppUsageErrorText(const std::string& error)
{
    return std::string(kProgram) + ": " + error + " (try '" + kProgram + " --help')\n";
}
