// Times the source-files list with many files: adding them (each file opened for its summary
// and its size) and sorting by each column, ascending and then descending.
//
//   listview_bench [ROWS...]      (default: 1000 10000)
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise. The files are small
// WAV files in a temporary folder, removed at the end.
#include "SourceFileList.h"

#include "WavFiles.h"

#include <QApplication>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Names, folders, formats and sizes in no particular order, the same on every run.
std::vector<std::string> MakeFiles(const fs::path& dir, int count)
{
    static const char* const kWords[] = {"Take",  "mix",   "Rock & Roll", "bass", "Voice",
                                         "drums", "Intro", "outro",       "Live", "demo"};
    static const uint32_t kRates[] = {8000, 22050, 44100, 48000, 96000};
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const fs::path folder = dir / ("Session " + std::to_string(next() % 40));
        fs::create_directories(folder);
        const std::string name = std::string(kWords[next() % 10]) + " " + std::to_string(next() % 100000) + ".wav";
        const uint16_t channels = uint16_t(1 + next() % 2);
        const uint32_t data = (next() % 1000) * 4;
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << SilentWav(channels, kRates[next() % 5], data);
        paths.push_back(path.string());
    }
    return paths;
}

void Run(int rows)
{
    const fs::path dir = fs::temp_directory_path() / ("duosplit-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::vector<std::string> paths = MakeFiles(dir, rows);

    CSourceFileList list;
    list.Create(nullptr, QRect(0, 0, 900, 600));
    Clock::time_point start = Clock::now();
    for (const std::string& path : paths)
        list.AddFile(path);
    std::printf("%6d rows  add all files        %9.1f ms\n", rows, MillisecondsSince(start));

    static const char* const kNames[] = {"File Folder", "Filename", "WAV Format", "Nb Bytes"};
    for (int column = 0; column < 4; ++column) {
        for (const char* direction : {"ascending", "descending"}) {
            start = Clock::now();
            list.SortByColumn(column);
            std::printf("%6d rows  sort %-11s %-10s %9.1f ms\n", rows, kNames[column], direction,
                        MillisecondsSince(start));
        }
    }
    start = Clock::now();
    list.SelectAll();
    list.RemoveSelected();
    std::printf("%6d rows  remove all selected  %9.1f ms\n", rows, MillisecondsSince(start));
    fs::remove_all(dir);
}

}   // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 10000};
    for (int rows : sizes)
        Run(rows);
    return 0;
}
