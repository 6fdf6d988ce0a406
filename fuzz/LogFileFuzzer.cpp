// Any bytes as a log file: read the way a run loads its earlier log, checked against the
// in-memory decoder, then continued, saved under a limit and read back whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "LogFile.h"
#include "TaskRunner.h"

namespace {

const char kName[] = "Fuzz.LOG";
const size_t kMarkLength = sizeof("...Log Truncated...") - 1;

// One folder per fuzzing process, holding the one log file rewritten for every input.
struct SLogFolder
{
    std::string path = "/tmp/duosplit-fuzz-log-" + std::to_string(getpid()) + "/";
    SLogFolder() { mkdir(path.c_str(), 0700); }
    ~SLogFolder()
    {
        std::remove((path + kName).c_str());
        rmdir(path.c_str());
    }
};

const std::string& LogFolder()
{
    static const SLogFolder folder;
    return folder.path;
}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = LogFolder() + kName;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    // The file reader reads only what the prefix states; it must agree with the decoder.
    std::string fromFile, fromBytes;
    const int whole = CLogFile::Read(path, fromFile);
    Check(CLogFile::Decode(data, size, fromBytes) == whole && fromBytes == fromFile);

    CTaskRunner runner;
    runner.Log().SetProgramFolder(LogFolder());
    runner.SetLogFileName(kName);
    const uint32_t limit = size > 0 ? 64 + 7u * data[size - 1] : 64;
    runner.SetLogOptions(0, 0, limit);
    // Only the tail a save can keep is loaded: all of a text that fits it, less of a longer one.
    const std::string& old = runner.GetOldLogText();
    Check(fromFile.size() <= limit + kMarkLength ? old == fromFile : old.size() <= fromFile.size());
    runner.AppendLog("        Processed /tmp/a.wav\r\n");
    // Bytes that hold more than their stored string are no log, and are never replaced.
    if (!CLogFile::CanBeLog(path)) {
        Check(runner.SaveLogFile() == 0);
        std::string kept;
        Check(CLogFile::Read(path, kept) == whole && kept == fromFile);
        return 0;
    }
    Check(runner.SaveLogFile() == 1);

    std::string saved;
    Check(CLogFile::Read(path, saved) == 1);
    Check(saved.size() <= limit + kMarkLength);
    Check(saved.size() >= 30);   // the appended line is always kept whole at the end
    return 0;
}
