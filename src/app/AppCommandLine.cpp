/*
 * Turns the arguments of the desktop program into a mode, a list of paths and an error text, and
 * builds the texts for help, version and usage errors. Parsing works on the names as text and
 * never looks at the disk; the folder that relative names are joined to is passed in, and
 * CurrentFolder can supply it. The text functions return strings and print nothing.
 */
#include "AppCommandLine.h"

#include <cerrno>
#include <unistd.h>

#ifndef DUOSPLIT_VERSION
#define DUOSPLIT_VERSION "1.1.0.1"
#endif

namespace {

const char kProgram[] = "duosplit";

// "./a.wav" from /home/ann gives /home/ann/a.wav rather than /home/ann/./a.wav; nothing
// else is rewritten (a ".." may cross a symbolic link, so it stays).
std::string Absolute(std::string name, const std::string& cwd)
{
    // front() needs a non-empty name, which the parser ensures by skipping empty arguments.
    // Without a known folder the name stays relative.
    if (name.front() == '/' || cwd.empty())
        return name;
    // Loops for repeated prefixes and swallows extra slashes: "././/a.wav" becomes ".//a.wav",
    // then "a.wav". A bare "./" ends up empty and gives the folder itself below.
    while (name.rfind("./", 0) == 0) {
        const size_t next = name.find_first_not_of('/', 2);
        name.erase(0, next == std::string::npos ? name.size() : next);
    }
    const std::string folder = cwd.back() == '/' ? cwd : cwd + '/';
    return name.empty() || name == "." ? folder : folder + name;
}

}   // namespace

SAppCommandLine ParseAppCommandLine(const std::vector<std::string>& args, const std::string& cwd)
{
    SAppCommandLine line;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (arg.empty())
            continue;   // names no file, as an empty dropped name
        // A lone "-" counts as a name, and after "--" so does "--help".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            line.paths.push_back(Absolute(arg, cwd));
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            return SAppCommandLine{EAppMode::Help, {}, {}};
        } else if (arg == "--version") {
            return SAppCommandLine{EAppMode::Version, {}, {}};
        } else if (line.error.empty()) {
            // Only the first unknown option is reported.
            line.error = "unknown option '" + arg + "'";   // a later --help still answers
        }
    }
    if (!line.error.empty()) {
        line.mode = EAppMode::UsageError;
        // A usage error carries no paths, even those read before the bad option.
        line.paths.clear();
    }
    return line;
}

std::string CurrentFolder()
{
    std::string folder(4096, '\0');
    // ERANGE means the buffer is too small, so it doubles from 4096 until the path fits; another
    // error gives an empty text, which leaves names relative.
    while (getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE)
            return std::string();
        folder.resize(folder.size() * 2);
    }
    // Cuts the buffer at the terminator getcwd wrote, dropping the unused zeros.
    folder.resize(folder.find('\0'));
    return folder;
}

std::string AppHelpText()
{
    return std::string("Usage: ") + kProgram + " [FILE|FOLDER]...\n" +
           "Open the Duosplit window, which splits the channels of RIFF WAVE files into one\n"
           "16-bit PCM mono file per channel. Every FILE or FOLDER joins the source list in the\n"
           "order given, as files dropped on the window do (a folder as one row ending with '/').\n"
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

std::string AppVersionText()
{
    return std::string(kProgram) + " " + DUOSPLIT_VERSION + "\n";
}

std::string AppUsageErrorText(const std::string& error)
{
    return std::string(kProgram) + ": " + error + " (try '" + kProgram + " --help')\n";
}
