/*
 * Runs the channel extraction job against a scripted source and reads back what it wrote. A test
 * fills a CListSource with paths, a destination and options, then passes it to SExtractRun, which
 * runs the job and returns its log. Callbacks append to the source's vectors, so a second run with
 * the same source adds to the first one's results unless the test clears them.
 */
#pragma once
// Small WAV files, a list source and a run of the extraction job for the job's tests.
#include "ExtractChannelsTask.h"
#include "FakeTaskView.h"
#include "TempFolder.h"
#include "WavFiles.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

// Builds the value from the highest byte down, so 80 BB 00 00 gives 0xBB80, or 48000. The caller
// keeps at + bytes within the string and bytes at 4 or less.
inline uint32_t GetLe(const std::string& in, size_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(in[at + i]);
    return value;
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so the file can be read back at
    // once.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFileBytes(const std::string& path)
{
    // A file that can't be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The 16-bit samples of an output file, after checking that it is a 16-bit mono file.
inline std::vector<int> MonoSamples(const std::string& bytes, uint32_t& rate)
{
    std::vector<int> samples;
    // The size test comes first because the header reads after it reach byte 43. A mismatch
    // returns no samples and leaves rate as it was.
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || GetLe(bytes, 22, 2) != 1 ||
        GetLe(bytes, 34, 2) != 16 || bytes.compare(36, 4, "data") != 0)
        return samples;
    rate = GetLe(bytes, 24, 4);
    const uint32_t size = GetLe(bytes, 40, 4);
    // Stops at the declared size or the real end, whichever comes first, and drops an odd last
    // byte.
    for (uint32_t i = 0; i + 1 < size && 44 + i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<int16_t>(GetLe(bytes, 44 + i, 2)));
    return samples;
}

class CListSource : public CExtractSource
{
public:
    std::vector<std::string> paths;
    std::string dest;
    std::function<void(int call)> onGet;   // told of every GetItemPath call, counted from 0
    std::vector<EExtractEvent> events;
    SExtractOptions options;
    std::vector<std::string> subfolders;              // per row; missing: none
    std::vector<std::vector<uint32_t>> rowChannels;   // per row; missing: the options'
    std::vector<SFileReport> reports;
    std::vector<std::string> told;   // "failed PATH: REASON", "note PATH: NOTE"

    int GetItemCount() const override { return static_cast<int>(paths.size()); }
    CFilePath GetItemPath(int row) const override
    {
        if (onGet)
            onGet(m_calls);
        ++m_calls;
        return CFilePath(paths[row]);
    }
    std::string GetDestFolder() const override { return dest; }
    SExtractOptions GetExtractOptions() const override { return options; }
    void OnExtractEvent(EExtractEvent event) override { events.push_back(event); }
    std::string GetItemSubfolder(int row) const override
    {
        // A row past the end of the vector gets an empty string, so tests fill in only the rows
        // they need.
        return size_t(row) < subfolders.size() ? subfolders[size_t(row)] : std::string();
    }
    std::vector<uint32_t> GetItemChannels(int row) const override
    {
        return size_t(row) < rowChannels.size() ? rowChannels[size_t(row)] : std::vector<uint32_t>();
    }
    void OnFileFailed(const std::string& path, const std::string& reason) override
    {
        told.push_back("failed " + path + ": " + reason);
    }
    void OnFileNote(const std::string& path, const std::string& note) override
    {
        told.push_back("note " + path + ": " + note);
    }
    void OnFileReport(const SFileReport& report) override { reports.push_back(report); }

private:
    mutable int m_calls = 0;
};

// Runs the job to its end with a fixed time stamp; returns the log split into lines.
struct SExtractRun
{
    CTaskRunner runner;
    CFakeTaskView view;

    std::vector<std::string> Run(CListSource& source)
    {
        runner.Log().SetTimeStampSource([] { return std::string("STAMP"); });
        runner.SetTaskProc(ExtractChannelsTask, static_cast<CExtractSource*>(&source));
        runner.CloseWhenDone = 0;
        runner.RunModal(&view, [] { return true; });
        std::vector<std::string> lines;
        std::string log = runner.GetLogText();
        for (size_t start = 0; start < log.size();) {
            // Without a final line break end is npos, and substr takes the rest: "a\r\nb" gives
            // "a" and "b".
            const size_t end = log.find("\r\n", start);
            lines.push_back(log.substr(start, end - start));
            start = end == std::string::npos ? log.size() : end + 2;
        }
        return lines;
    }
};
