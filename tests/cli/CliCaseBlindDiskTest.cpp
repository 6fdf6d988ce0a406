// duosplit-cli writing onto a case-blind disk, as field recorders' exFAT cards are: names
// that the program must take for one file because the disk does. The disk is an exFAT image
// mounted through FUSE (exfat-fuse; mkfs.exfat from exfatprogs), so the disk itself, not a
// model of it, says which names are one; where it cannot be mounted the tests are skipped.
#include "CliChild.h"
#include "PolyTake.h"

#include <cstdio>
#include <set>

namespace {

// Runs a shell command with the system folders on the path (mkfs.exfat lives in sbin);
// its standard output, when asked for, without the last line end.
bool Shell(const std::string& command, std::string* output = nullptr)
{
    const std::string line = "PATH=\"$PATH:/usr/sbin:/sbin\" " + command + (output ? "" : " >/dev/null") + " 2>/dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr)
        return false;
    std::string text;
    char buffer[256];
    while (const size_t got = fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, got);
    const int status = pclose(pipe);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (output)
        *output = text;
    return status == 0;
}

class CliCaseBlindDisk : public CliSplit
{
protected:
    void SetUp() override
    {
        CliSplit::SetUp();
        m_mount = folder.File("disk");
        fs::create_directories(m_mount);
        const std::string image = folder.File("disk.img");
        if (!Shell("truncate -s 32M " + image) || !Shell("mkfs.exfat " + image))
            GTEST_SKIP() << "no exFAT image: mkfs.exfat (exfatprogs) is missing";
        // As root exfat-fuse mounts block devices only: the image goes through a loop device.
        m_device = image;
        if (geteuid() == 0 && !Shell("losetup -f --show " + image, &m_device)) {
            m_device.clear();
            GTEST_SKIP() << "no loop device for the exFAT image";
        }
        if (!Shell("timeout 30 mount.exfat-fuse " + m_device + " " + m_mount)) {
            GTEST_SKIP() << "the exFAT image cannot be mounted (exfat-fuse, /dev/fuse)";
        }
        m_mounted = true;
        WriteFileBytes(m_mount + "/Probe", "x");
        if (!fs::exists(m_mount + "/pROBE"))
            GTEST_SKIP() << "the mounted exFAT image is not case-blind";
        fs::remove(m_mount + "/Probe");
    }
    void TearDown() override
    {
        if (m_mounted && !Shell("fusermount -u " + m_mount))
            Shell("umount " + m_mount);
        if (geteuid() == 0 && !m_device.empty())
            Shell("losetup -d " + m_device);
    }
    // The names in a folder of the disk.
    std::set<std::string> Names(const std::string& sub) const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_mount + "/" + sub))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::string m_mount, m_device;
    bool m_mounted = false;
};

std::string MonoWav(int sample) { return MakeWav(1, 16, 8000, std::vector<int>(4, sample)); }

// The name of every test file as the test writes it: É (C3 89) and é (C3 A9).
const std::string kE = "\xC3\x89", kSmallE = "\xC3\xA9";

TEST_F(CliCaseBlindDisk, NamesThatTheDiskTakesForOneFileAreOne)
{
    WriteFileBytes(folder.File("take.wav"), MakePolyTake({kE + "mile", kSmallE + "mile"}).File(false, false));
    WriteFileBytes(folder.File("x.wav"), MonoWav(100));
    WriteFileBytes(folder.File(kE + ".wav"), MonoWav(100));
    WriteFileBytes(folder.File(kSmallE + ".wav"), MonoWav(200));
    WriteFileBytes(folder.File("a.wav"), MonoWav(100));
    WriteFileBytes(folder.File("A.wav"), MonoWav(200));
    const struct
    {
        const char* what;
        std::vector<std::string> args;   // "D/" stands for the case's folder on the disk
        int status;
        std::string err;               // the whole of stderr
        std::set<std::string> names;   // what the case's folder holds afterwards
    } cases[] = {
        {"track names that differ in the case of a non-ASCII letter: the later keeps its number",
         {"--track-names", "-d", "D/", "take.wav"},
         0,
         "",
         {"take_" + kE + "mile.WAV", "take_R.WAV"}},
        {"a log named as an output in another case",
         {"--log", "D/x_m.wav", "-d", "D/", "x.wav"},
         2,
         "duosplit-cli: --log file 'D/x_m.wav' is an output file of this run (try 'duosplit-cli --help')\n",
         {}},
        {"a log named as an output in another case of a non-ASCII letter",
         {"--log", "D/" + kSmallE + "_M.WAV", "-d", "D/", kE + ".wav"},
         2,
         "duosplit-cli: --log file 'D/" + kSmallE +
             "_M.WAV' is an output file of this run (try 'duosplit-cli --help')\n",
         {}},
        {"sources of one title but for case: the later fails",
         {"-d", "D/", "a.wav", "A.wav"},
         1,
         "duosplit-cli: A.wav: its outputs would replace those of a.wav, split earlier in this run\n",
         {"a_M.WAV"}},
        {"sources of one title but for the case of a non-ASCII letter",
         {"-d", "D/", kE + ".wav", kSmallE + ".wav"},
         1,
         "duosplit-cli: " + kSmallE + ".wav: its outputs would replace those of " + kE +
             ".wav, split earlier in this run\n",
         {kE + "_M.WAV"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sub = "case" + std::to_string(++n);
        fs::create_directories(m_mount + "/" + sub);
        std::vector<std::string> args;
        for (std::string arg : c.args) {
            if (arg.compare(0, 2, "D/") == 0)
                arg = "disk/" + sub + arg.substr(1);
            args.push_back(arg);
        }
        std::string err = c.err;
        for (size_t at = err.find("'D/"); at != std::string::npos; at = err.find("'D/", at))
            err.replace(at + 1, 1, "disk/" + sub);
        CChild child(args, folder.Path());
        EXPECT_EQ(c.status, child.Wait());
        EXPECT_EQ(err, child.err);
        EXPECT_EQ(c.names, Names(sub));
    }
    // the earlier source's output is the one that stays
    uint32_t rate = 0;
    EXPECT_EQ(std::vector<int>(4, 100), MonoSamples(ReadFileBytes(m_mount + "/case4/a_M.WAV"), rate));
    EXPECT_EQ(std::vector<int>(4, 100), MonoSamples(ReadFileBytes(m_mount + "/case5/" + kE + "_M.WAV"), rate));
}

}   // namespace
