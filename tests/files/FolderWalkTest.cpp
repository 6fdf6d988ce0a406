/*
 * Checks FindWavFiles, which collects the WAV files below a folder, and AddDroppedFiles, which
 * puts such files in place of each dropped folder. Every test builds a small tree with Make in a
 * temporary folder of its own, walks it, and compares full paths made with P. Symbolic links and a
 * folder without permissions cover loops and unreadable places, and TearDown undoes the
 * permissions before it deletes the tree.
 */
#include "FilePathArray.h"
#include "FolderWalk.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;

class FolderWalkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's tree;
        // the removal below clears what an aborted run with the same id may have left.
        m_dir = fs::temp_directory_path() / ("duosplit-walk-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ec;
        // A folder without permissions cannot be listed, so remove_all would fail on its contents.
        // Most tests have no "locked", and `ec` takes that error instead of an exception.
        fs::permissions(m_dir / "locked", fs::perms::owner_all, ec);
        fs::remove_all(m_dir);
    }

    // Makes the files (a name ending in '/' makes a folder), their folders with them.
    void Make(const Paths& names) const
    {
        // Names must not be empty, since back() needs a character. Existing folders are no error,
        // so names may share them in any order.
        for (const std::string& name : names) {
            const fs::path path = m_dir / name;
            if (name.back() == '/') {
                fs::create_directories(path);
            } else {
                fs::create_directories(path.parent_path());
                std::ofstream(path).put('x');
            }
        }
    }
    std::string P(const std::string& name) const { return (m_dir / name).string(); }

    fs::path m_dir;
};

Paths Texts(const CFilePathArray& files)
{
    Paths texts;
    for (int i = 0; i < files.GetSize(); ++i)
        texts.push_back(files.GetAt(i).m_strPath);
    return texts;
}

}   // namespace

TEST_F(FolderWalkTest, FindsWavFilesOfEveryCaseInEverySubFolderSortedByPath)
{
    // "folder.wav" is a folder despite its extension, so it is walked and not listed itself. Case
    // is ignored in the order, which puts "Sub" after "folder.wav", and "Sub/" comes before "sub2"
    // because '/' is below '2'.
    Make({"top/b.WAV", "top/A.wav", "top/a.Wav", "top/c.wave", "top/notes.txt", "top/wav", "top/Sub/x.wav",
          "top/sub2/deeper/y.wav", "top/empty/", "top/folder.wav/z.wav",
          // hidden names stay out, files and folders alike
          "top/.hidden.wav", "top/._b.WAV", "top/.cache/w.wav"});
    const SFolderWalk walk = FindWavFiles(P("top"));
    EXPECT_EQ(0, walk.error);
    EXPECT_EQ((Paths{P("top/A.wav"), P("top/a.Wav"), P("top/b.WAV"), P("top/folder.wav/z.wav"), P("top/Sub/x.wav"),
                     P("top/sub2/deeper/y.wav")}),
              walk.files);
    // A trailing separator on the folder gives no second one in the paths.
    EXPECT_EQ(walk.files, FindWavFiles(P("top") + "/").files);
}

TEST_F(FolderWalkTest, FollowsLinksButReadsEveryFolderOnce)
{
    Make({"top/a.wav", "top/sub/b.wav", "other/c.wav"});
    fs::create_directory_symlink(m_dir / "top", m_dir / "top/sub/loop");       // back up the tree
    fs::create_directory_symlink(m_dir / "top/sub", m_dir / "top/sub/self");   // itself
    fs::create_directory_symlink(m_dir / "other", m_dir / "top/linked");       // outside, once
    fs::create_symlink(m_dir / "other/c.wav", m_dir / "top/d.wav");            // a link to a file counts
    fs::create_symlink(m_dir / "gone.wav", m_dir / "top/dangling.wav");        // a link to nothing does not
    const SFolderWalk walk = FindWavFiles(P("top"));
    EXPECT_EQ(0, walk.error);
    // Files behind a link are listed under the path that led there, not the target's. Only folders
    // are held to one visit: other/c.wav appears twice, as top/d.wav and as top/linked/c.wav.
    EXPECT_EQ((Paths{P("top/a.wav"), P("top/d.wav"), P("top/linked/c.wav"), P("top/sub/b.wav")}), walk.files);
}

TEST_F(FolderWalkTest, OnlyAFolderThatIsNotThereIsAnError)
{
    Make({"plain.wav", "empty/", "empty/sub/notes.txt"});
    EXPECT_EQ(ENOENT, FindWavFiles(P("missing")).error);
    EXPECT_EQ(ENOTDIR, FindWavFiles(P("plain.wav")).error);
    // A folder without WAV files is a success with an empty list, so only `error` tells it from a
    // folder that could not be walked.
    const SFolderWalk empty = FindWavFiles(P("empty"));
    EXPECT_EQ(0, empty.error);
    EXPECT_TRUE(empty.files.empty());
}

TEST_F(FolderWalkTest, AFolderThatCannotBeReadIsAnErrorOnlyAtTheTop)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    Make({"top/a.wav", "locked/b.wav"});
    fs::permissions(m_dir / "locked", fs::perms::none);
    // The same locked folder is met in two ways: through this link inside "top", where it is
    // passed over and a.wav is still found, and as the starting folder, where the walk fails with
    // EACCES.
    fs::create_directory_symlink(m_dir / "locked", m_dir / "top/locked");
    EXPECT_EQ((Paths{P("top/a.wav")}), FindWavFiles(P("top")).files);
    const SFolderWalk locked = FindWavFiles(P("locked"));
    EXPECT_EQ(EACCES, locked.error);
    EXPECT_TRUE(locked.files.empty());
}

TEST_F(FolderWalkTest, DroppedFoldersStandForTheirWavFilesInTheDropsOrder)
{
    Make({"b.wav", "folder/y.wav", "folder/X.WAV", "folder/notes.txt", "nothing/notes.txt", "hollow/"});
    CFilePathArray files;
    std::vector<SFolderNotAdded> notAdded;
    // Sorting stays within a folder: its files take the folder's place in the drop, X.WAV before
    // y.wav, while b.wav stays ahead of them and a.txt stays last. The result is 1 for a drop that
    // held names, however many files were added.
    EXPECT_EQ(1,
              files.AddDroppedFiles(
                  {P("b.wav"), P("folder"), "", P("nothing") + "/", P("missing"), P("hollow"), P("a.txt")}, &notAdded));
    // Names that are no folder join as they are, existing or not, WAV or not.
    EXPECT_EQ((Paths{P("b.wav"), P("folder/X.WAV"), P("folder/y.wav"), P("missing"), P("a.txt")}), Texts(files));
    // Both folders without WAV files are reported in drop order and spelled as dropped, trailing
    // separator included. Error 0 says that the folder was read and had nothing to add.
    ASSERT_EQ(2u, notAdded.size());
    EXPECT_EQ(P("nothing") + "/", notAdded[0].folder);
    EXPECT_EQ(P("hollow"), notAdded[1].folder);
    EXPECT_EQ(0, notAdded[0].error);

    CFilePathArray none;
    EXPECT_EQ(0, none.AddDroppedFiles({}));
    EXPECT_EQ(1, none.AddDroppedFiles({""}));            // a name of length 0 is skipped, the drop still held one
    EXPECT_EQ(1, none.AddDroppedFiles({P("hollow")}));   // no report asked for
    EXPECT_EQ(0, none.GetSize());
}
