// The table of temporary files that a process ended at once removes.
#include "PendingFiles.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every file that can be pending at once is recorded: a source of the most channels a
// WAV file can have, and the log. In a child, which removes them as a signal handler would.
TEST(PendingFiles, TheTableHoldsEveryOutputOfTheWidestSourceAndTheLog)
{
    CTempFolder folder;
    constexpr size_t kFiles = 65535 + 1;
    static_assert(kPendingFileCapacity >= kFiles);
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<std::unique_ptr<CPendingFile>> records;
        for (size_t i = 0; i < kFiles; ++i) {
            const std::string path = folder.File(std::to_string(i));
            records.push_back(std::make_unique<CPendingFile>(path));
            if (!records.back()->IsRecorded())
                _exit(1);
            if (i % 4096 == 0 || i == kFiles - 1)
                std::ofstream(path) << "x";
        }
        records.erase(records.begin());   // a file forgotten is not removed
        std::ofstream(folder.File("0")) << "x";
        RemovePendingFiles();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(0, WEXITSTATUS(status));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"0"}, left);
}

}   // namespace
