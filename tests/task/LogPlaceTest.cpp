// Where the log file goes: beside the executable when that folder can be written, else in
// the user's state folder, made when needed; a place that cannot be made is said once.
#include "LogPlace.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct SChooseCase
{
    const char* what;
    SLogPlaceFacts facts;
    const char* folder;
};

const SChooseCase kChooseCases[] = {
    // a folder that can be written keeps the log beside the program, whatever the variable says
    {"writable, variable unset", {"/work/build/", true, "", "/home/ann"}, "/work/build/"},
    {"writable, variable set", {"/work/build/", true, "/home/ann/st", "/home/ann"}, "/work/build/"},
    {"writable, no slash given", {"/work/build", true, "", "/home/ann"}, "/work/build/"},
    // a read-only folder sends it to the state folder
    {"read-only, variable set", {"/usr/bin/", false, "/home/ann/st", "/home/ann"}, "/home/ann/st/duosplit/"},
    {"read-only, variable ends with /", {"/usr/bin/", false, "/var/st/", "/home/ann"}, "/var/st/duosplit/"},
    {"read-only, variable unset", {"/usr/bin/", false, "", "/home/ann"}, "/home/ann/.local/state/duosplit/"},
    {"read-only, home ends with /", {"/usr/bin/", false, "", "/root/"}, "/root/.local/state/duosplit/"},
    // a relative value is not a state folder: the home's default stands in
    {"read-only, variable relative", {"/usr/bin/", false, "st", "/home/ann"}, "/home/ann/.local/state/duosplit/"},
    {"read-only, variable ./", {"/usr/bin/", false, "./st", "/home/ann"}, "/home/ann/.local/state/duosplit/"},
    // the executable's folder unknown counts as not writable
    {"no program folder", {"", true, "", "/home/ann"}, "/home/ann/.local/state/duosplit/"},
    // nowhere at all
    {"no home, variable unset", {"/usr/bin/", false, "", ""}, ""},
    {"no home, variable relative", {"/usr/bin/", false, "st", ""}, ""},
    {"no home, variable set", {"/usr/bin/", false, "/var/st", ""}, "/var/st/duosplit/"},
};

TEST(LogPlace, ChoosesBesideTheProgramOrTheStateFolder)
{
    for (const SChooseCase& c : kChooseCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.folder, CLogPlace::Choose(c.facts));
    }
}

TEST(LogPlace, WritableFolderIsOneThatTakesFilesOutsideUsr)
{
    CTempFolder temp;
    const std::string readOnly = temp.File("ro");
    fs::create_directory(readOnly);
    chmod(readOnly.c_str(), 0555);
    const struct
    {
        std::string folder;
        bool writable;
    } cases[] = {
        {temp.Path(), true},
        {temp.Path() + "/", true},
        {temp.File("missing"), false},
        {"", false},
        // the system's programs: never, even for root, who could write there
        {"/usr/bin/", false},
        {"/usr/local/bin", false},
        {"/usr", false},
        // root writes anywhere: the permission bits decide only for other users
        {readOnly, geteuid() == 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(c.writable, CLogPlace::IsWritableFolder(c.folder));
    }
    chmod(readOnly.c_str(), 0755);
}

// What Prepare says on its error stream.
class CCapturedErr
{
public:
    CCapturedErr() : m_file(std::tmpfile()) {}
    ~CCapturedErr() { std::fclose(m_file); }
    std::FILE* Get() const { return m_file; }
    std::string Text() const
    {
        std::fflush(m_file);
        std::rewind(m_file);
        std::string text;
        for (int c; (c = std::fgetc(m_file)) != EOF;)
            text += static_cast<char>(c);
        return text;
    }

private:
    std::FILE* m_file;
};

TEST(LogPlace, PrepareMakesTheStateFolderPrivately)
{
    CTempFolder temp;
    CCapturedErr err;
    const SLogPlaceFacts facts{"/usr/bin/", false, "", temp.File("home")};
    const std::string folder = CLogPlace::Prepare(facts, "duosplit", err.Get());

    EXPECT_EQ(temp.File("home/.local/state/duosplit/"), folder);
    EXPECT_TRUE(fs::is_directory(folder));
    for (const std::string& made : {temp.File("home"), temp.File("home/.local/state/duosplit")}) {
        struct stat info
        {};
        ASSERT_EQ(0, stat(made.c_str(), &info)) << made;
        EXPECT_EQ(0700u, info.st_mode & 0777u) << made;
    }
    EXPECT_EQ("", err.Text());
    // A second start finds it there and says nothing either.
    EXPECT_EQ(folder, CLogPlace::Prepare(facts, "duosplit", err.Get()));
    EXPECT_EQ("", err.Text());
}

TEST(LogPlace, PrepareBesideTheProgramMakesNothing)
{
    CTempFolder temp;
    CCapturedErr err;
    const SLogPlaceFacts facts{temp.Path() + "/", true, temp.File("state"), temp.File("home")};
    EXPECT_EQ(temp.Path() + "/", CLogPlace::Prepare(facts, "duosplit", err.Get()));
    EXPECT_FALSE(fs::exists(temp.File("state")));
    EXPECT_FALSE(fs::exists(temp.File("home")));
    EXPECT_EQ("", err.Text());
}

TEST(LogPlace, PrepareSaysOnceWhenThereIsNoPlace)
{
    CTempFolder temp;
    std::ofstream(temp.File("blocked")) << "a file where the folder should be";
    const struct
    {
        const char* what;
        SLogPlaceFacts facts;
        std::string folder;
        std::string said;
    } cases[] = {
        {"a file in the way",
         {"/usr/bin/", false, temp.File("blocked"), ""},
         temp.File("blocked/duosplit/"),
         "duosplit: cannot create the log folder " + temp.File("blocked/duosplit/") +
             ": Not a directory; the log will not be kept\n"},
        {"no home",
         {"/usr/bin/", false, "", ""},
         "/usr/bin/",
         "duosplit: no folder to keep the log in (no home folder); the log will not be kept\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCapturedErr err;
        EXPECT_EQ(c.folder, CLogPlace::Prepare(c.facts, "duosplit", err.Get()));
        EXPECT_EQ(c.said, err.Text());
    }
}

TEST(LogPlace, ThisProcessReadsTheStateVariableAndTheHome)
{
    const char* const saved[] = {std::getenv("XDG_STATE_HOME"), std::getenv("HOME")};
    const std::string keep[] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : ""};

    setenv("XDG_STATE_HOME", "/var/st", 1);
    setenv("HOME", "/home/ann", 1);
    SLogPlaceFacts facts = CLogPlace::ThisProcess();
    EXPECT_EQ("/var/st", facts.stateHome);
    EXPECT_EQ("/home/ann", facts.home);
    // the test program's own folder: the build tree
    EXPECT_FALSE(facts.exeFolder.empty());
    EXPECT_EQ(CLogPlace::IsWritableFolder(facts.exeFolder), facts.exeFolderWritable);

    unsetenv("XDG_STATE_HOME");
    unsetenv("HOME");
    facts = CLogPlace::ThisProcess();
    EXPECT_EQ("", facts.stateHome);
    EXPECT_FALSE(facts.home.empty());   // the password database's

    for (int i = 0; i < 2; ++i) {
        const char* name = i == 0 ? "XDG_STATE_HOME" : "HOME";
        if (saved[i])
            setenv(name, keep[i].c_str(), 1);
        else
            unsetenv(name);
    }
}

}   // namespace
