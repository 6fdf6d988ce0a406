// duosplit-cli on archives, end to end: folder arguments and trees, file lists, the dry
// run and the report.
#include "CliChild.h"

namespace {

class CliArchive : public CliSplit
{
protected:
    void SetUp() override
    {
        CliSplit::SetUp();
        fs::create_directories(folder.File("arch/day1"));
        fs::create_directories(folder.File("arch/day2"));
        Wav("arch/day1/take.wav", 2);
        Wav("arch/day2/take.wav", 2);
        Wav("arch/solo.wav", 1);
    }
    // Every file below out/, relative to it, sorted.
    std::vector<std::string> Outputs() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder.File("out")))
            if (entry.is_regular_file())
                names.push_back(fs::relative(entry.path(), folder.File("out")).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

using Names = std::vector<std::string>;

// Two takes of one name in two folders: a tree keeps them apart, a flat run fails the later.
TEST_F(CliArchive, FolderArgumentsWithAndWithoutATree)
{
    CChild tree({"-qd", "out/", "--tree", "arch"}, folder.Path());
    EXPECT_EQ(0, tree.Wait()) << tree.err;
    EXPECT_EQ((Names{"day1/take_L.WAV", "day1/take_R.WAV", "day2/take_L.WAV", "day2/take_R.WAV", "solo_M.WAV"}),
              Outputs());

    fs::remove_all(folder.File("out"));
    fs::create_directories(folder.File("out"));
    CChild flat({"-qd", "out/", "arch"}, folder.Path());
    EXPECT_EQ(1, flat.Wait());
    EXPECT_NE(std::string::npos, flat.err.find("duosplit-cli: arch/day2/take.wav: "));
    EXPECT_EQ((Names{"solo_M.WAV", "take_L.WAV", "take_R.WAV"}), Outputs());
}

// A missing path in a list fails that path alone, as a missing argument does.
TEST_F(CliArchive, FileListsWithAMissingPath)
{
    WriteFileBytes(folder.File("list"), std::string("arch/solo.wav\0nothing.wav\0arch/day1/take.wav\0", 44));
    CChild child({"-q", "-d", "out/", "--tree", "--null", "--files-from=list"}, folder.Path());
    EXPECT_EQ(1, child.Wait());
    EXPECT_EQ("duosplit-cli: nothing.wav: No such file or directory\n", child.err);
    EXPECT_EQ((Names{"arch/day1/take_L.WAV", "arch/day1/take_R.WAV", "arch/solo_M.WAV"}), Outputs());

    WriteFileBytes(folder.File("list"), "../arch/solo.wav\n");
    CChild climbing({"-d", "out/", "--tree", "--files-from", "list"}, folder.Path());
    EXPECT_EQ(2, climbing.Wait());
    EXPECT_EQ("duosplit-cli: --tree: ../arch/solo.wav: a path with '..' has no place below the destination (try "
              "'duosplit-cli --help')\n",
              climbing.err);
}

// The dry run prints the plan, writes nothing (no output, no folder, no log) and ends as
// the run would.
TEST_F(CliArchive, DryRunPrintsThePlanAndWritesNothing)
{
    WriteFileBytes(folder.File("junk.wav"), "junk");
    CChild child({"--dry-run", "--log", "runs.log", "-d", "out/", "--tree", "arch", "junk.wav"}, folder.Path());
    EXPECT_EQ(1, child.Wait());
    EXPECT_EQ("arch/day1/take.wav -> out/day1/take_L.WAV\n"   // sorted by path, as a walk gives them
              "arch/day1/take.wav -> out/day1/take_R.WAV\n"
              "arch/day2/take.wav -> out/day2/take_L.WAV\n"
              "arch/day2/take.wav -> out/day2/take_R.WAV\n"
              "arch/solo.wav -> out/solo_M.WAV\n",
              child.out);
    EXPECT_NE(std::string::npos, child.err.find("duosplit-cli: junk.wav: "));
    EXPECT_EQ(Names{}, Outputs());
    EXPECT_FALSE(fs::exists(folder.File("out/day1")));
    EXPECT_FALSE(fs::exists(folder.File("runs.log")));
}

TEST_F(CliArchive, ReportFileRefusedOrFailing)
{
    CChild wav({"--report", "arch/solo.wav", "-d", "out/", "arch"}, folder.Path());
    EXPECT_EQ(2, wav.Wait());
    EXPECT_EQ("duosplit-cli: --report arch/solo.wav: a WAV file is never a report (try 'duosplit-cli --help')\n",
              wav.err);
    CChild log({"--report=runs.log", "--log", "runs.log", "-d", "out/", "arch"}, folder.Path());
    EXPECT_EQ(2, log.Wait());
    CChild unwritable({"--report", "arch/", "-d", "out/", "arch"}, folder.Path());
    EXPECT_EQ(1, unwritable.Wait());
    EXPECT_EQ("duosplit-cli: arch/: Is a directory\n", unwritable.err);
    EXPECT_EQ(Names{}, Outputs());   // refused before anything was split
}

}   // namespace
