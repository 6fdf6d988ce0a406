// Any bytes as a file's contents through the summary, which reads files only.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "WavSummary.h"

namespace {

// One file per fuzzing process, rewritten for every input and removed at exit.
struct SInputFile
{
    std::string path = "/tmp/duosplit-fuzz-summary-" + std::to_string(getpid()) + ".wav";
    ~SInputFile() { std::remove(path.c_str()); }
};

const std::string& InputPath()
{
    static const SInputFile file;
    return file.path;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    const std::string summary = GetWavSummary(InputPath());
    if (summary.empty())
        __builtin_trap();   // the summary always has a text
    return 0;
}
