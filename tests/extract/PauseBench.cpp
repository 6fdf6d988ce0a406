// pause_bench: how soon Pause holds the extraction job.
//
//   pause_bench [--bytes N] DIR
//
// 1. Latency. Writes DIR/pause-big.wav (16-bit stereo noise, N bytes of frames, 1 GB by
//    default) unless it is already there, then splits it through ExtractChannelsTask on a
//    CTaskRunner, playing the front's thread itself. Every 1 ms it reads the gate's pass
//    count; the longest stretch without a pass, and the step shown then, bound how late a
//    Pause can take hold. Every 40 to 300 ms (pseudo-random) it presses Pause, times the
//    wait until the worker is held, checks for 100 ms that neither the progress, the pass
//    count nor the bytes in DIR (the outputs under their temporary names) move, and
//    presses Continue.
//
// Prints one line per measure; exits 1 when a pause did not hold everything still, or a
// pause took longer than 100 ms to hold.
#include "ExtractChannelsTask.h"
#include "PauseGate.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

uint64_t FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

// The bytes of every file in dir: outputs stand under temporary names until complete.
uint64_t FolderBytes(const std::string& dir)
{
    uint64_t bytes = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
        bytes += FileSize(entry.path().string());
    return bytes;
}

void PutLe(uint8_t* p, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(value >> (8 * i));
}

// 16-bit stereo 44.1 kHz noise, written in blocks; nothing is kept in memory.
bool WriteNoiseWav(const std::string& path, uint64_t dataBytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    uint8_t header[44];
    std::memcpy(header, "RIFF\0\0\0\0WAVEfmt ", 16);
    PutLe(header + 4, uint32_t(36 + dataBytes), 4);
    PutLe(header + 16, 16, 4);
    PutLe(header + 20, 1, 2);
    PutLe(header + 22, 2, 2);
    PutLe(header + 24, 44100, 4);
    PutLe(header + 28, 44100 * 4, 4);
    PutLe(header + 32, 4, 2);
    PutLe(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    PutLe(header + 40, uint32_t(dataBytes), 4);
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    std::vector<uint32_t> block(1 << 20);
    uint32_t state = 2463534242u;
    for (uint64_t left = dataBytes; ok && left > 0;) {
        for (uint32_t& word : block) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            word = state & 0x3FFF3FFFu;   // both samples within a quarter of full scale
        }
        const size_t n = size_t(std::min<uint64_t>(left, block.size() * 4));
        ok = std::fwrite(block.data(), 1, n, file) == n;
        left -= n;
    }
    return std::fclose(file) == 0 && ok;
}

// The front's view: records the step shown; nothing else is needed here.
class CBenchView : public CTaskView
{
public:
    std::string step;
    void ShowTaskName(const std::string&) override {}
    void ShowStepName(const std::string& text) override { step = text; }
    void ShowLog(const std::string&, const std::string&, bool, bool) override {}
    void ShowTimeTexts(const STimeTexts&) override {}
    void DrawProgress() override {}
    void ShowButtons(const STaskButtons&) override {}
    void ShowAnimation(bool) override {}
    void SetTimerRunning(bool, uint32_t) override {}
    void RestoreMainTitleIfMinimised() override {}
    void RequestClose() override {}
    void WakeUp() override {}
};

class COneFile : public CExtractSource
{
public:
    COneFile(std::string path, std::string dest) : m_path(std::move(path)), m_dest(std::move(dest)) {}
    int GetItemCount() const override { return 1; }
    CFilePath GetItemPath(int) const override { return CFilePath(m_path); }
    std::string GetDestFolder() const override { return m_dest; }

private:
    std::string m_path, m_dest;
};

struct SLatency
{
    std::vector<double> holds;   // ms from Pause to the worker held
    double longestGap = 0;       // ms without a gate pass while running
    std::string gapStep;
    int stillFailures = 0;   // pauses during which something moved
};

// One pause: press, wait for the hold while serving the worker, watch for 100 ms, continue.
void PauseOnce(CTaskRunner& runner, const std::string& dir, SLatency& out)
{
    const uint64_t holdsBefore = runner.GetPauseGate().GetHoldCount();
    const Clock::time_point pressed = Clock::now();
    runner.OnPause();
    while (runner.GetPauseGate().GetHoldCount() == holdsBefore && runner.IsWorkerRunning())
        runner.WaitAndServe(1);
    if (runner.GetPauseGate().GetHoldCount() == holdsBefore)
        return;   // the task ended first
    out.holds.push_back(MillisecondsSince(pressed));
    const double pos = runner.ProgressPos.Get();
    const uint64_t passes = runner.GetPauseGate().GetPassCount();
    const uint64_t written = FolderBytes(dir);
    const Clock::time_point held = Clock::now();
    bool still = true;
    while (MillisecondsSince(held) < 100) {
        runner.WaitAndServe(5);
        still = still && pos == runner.ProgressPos.Get() && passes == runner.GetPauseGate().GetPassCount() &&
            written == FolderBytes(dir);
    }
    out.stillFailures += still ? 0 : 1;
    runner.OnContinue();
}

SLatency MeasureLatency(const std::string& input, const std::string& dir)
{
    COneFile source(input, dir + "/");
    CTaskRunner runner;
    CBenchView view;
    runner.SetTaskProc(ExtractChannelsTask, static_cast<CExtractSource*>(&source));
    runner.CloseWhenDone = 0;
    SLatency out;
    if (!runner.Start(&view))
        return out;
    uint32_t random = 12345;
    Clock::time_point lastPass = Clock::now(), nextPause = lastPass + std::chrono::milliseconds(40);
    uint64_t passes = runner.GetPauseGate().GetPassCount();
    while (runner.IsWorkerRunning()) {
        runner.WaitAndServe(1);
        const uint64_t now = runner.GetPauseGate().GetPassCount();
        if (now != passes) {
            const double gap = MillisecondsSince(lastPass);
            if (gap > out.longestGap) {
                out.longestGap = gap;
                out.gapStep = view.step;
            }
            passes = now;
            lastPass = Clock::now();
        }
        if (Clock::now() >= nextPause) {
            PauseOnce(runner, dir, out);
            random = random * 1103515245u + 12345u;
            nextPause = Clock::now() + std::chrono::milliseconds(40 + (random >> 8) % 260);
            passes = runner.GetPauseGate().GetPassCount();
            lastPass = Clock::now();
        }
    }
    runner.OnDestroy();
    return out;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}   // namespace

int main(int argc, char** argv)
{
    uint64_t bytes = 1000000000;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bytes") == 0 && i + 1 < argc)
            bytes = std::strtoull(argv[++i], nullptr, 10) / 4 * 4;
        else
            dir = argv[i];
    }
    if (dir.empty()) {
        std::fprintf(stderr, "usage: pause_bench [--bytes N] DIR\n");
        return 2;
    }
    const std::string input = dir + "/pause-big.wav";
    if (FileSize(input) != bytes + 44 && !WriteNoiseWav(input, bytes)) {
        std::fprintf(stderr, "pause_bench: cannot write %s\n", input.c_str());
        return 1;
    }
    const Clock::time_point start = Clock::now();
    const SLatency latency = MeasureLatency(input, dir);
    const double worst = latency.holds.empty() ? 0 : *std::max_element(latency.holds.begin(), latency.holds.end());
    std::printf("pause latency on %.2f GB: %zu pauses, hold after median %.2f ms, worst %.2f ms; "
                "longest stretch without a checkpoint %.2f ms (step \"%s\"); "
                "%d pauses let something move; run %.1f s\n",
                double(bytes) / 1e9, latency.holds.size(), Median(latency.holds), worst, latency.longestGap,
                latency.gapStep.c_str(), latency.stillFailures, MillisecondsSince(start) / 1000);
    std::remove((dir + "/pause-big_L.WAV").c_str());
    std::remove((dir + "/pause-big_R.WAV").c_str());
    return latency.stillFailures == 0 && !latency.holds.empty() && worst <= 100 ? 0 : 1;
}
