// The console's progress line under a batch of small files: the steps and lines come far
// faster than a terminal is worth redrawing.
#include "ConsoleTaskView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

std::string FileText(std::FILE* file)
{
    std::string text(static_cast<size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fseek(file, 0, SEEK_END);
    return text;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Thousands of steps and lines draw the line about ten times a second, every log line
// still printed; the next tick a period later shows the last step.
TEST(ConsoleProgress, ABurstOfStepsAndLinesRedrawsTheLineAboutTenTimesASecond)
{
    CTaskRunner runner;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_NE(nullptr, out);
    ASSERT_NE(nullptr, err);
    CConsoleTaskView view(runner, true, out, err);
    view.ShowTaskName("Extracting");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3000; ++i) {
        view.ShowStepName("Loading f" + std::to_string(i) + ".wav");
        view.ShowLog("", "        Processed f" + std::to_string(i) + ".wav\r\n", true, true);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const size_t draws = Count(FileText(err), "\r0.00 %");
    EXPECT_GE(draws, 1u);
    EXPECT_LE(draws, 2 * (static_cast<size_t>(ms.count()) / 100 + 2)) << ms.count() << " ms";
    view.FlushLog();
    EXPECT_EQ(3000u, Count(FileText(out), " Processed f"));

    std::this_thread::sleep_for(std::chrono::milliseconds(110));
    view.ShowTimeTexts(STimeTexts());   // a tick: nothing of its own moved
    const std::string shown = FileText(err);
    EXPECT_EQ("\r0.00 %  Extracting: Loading f2999.wav", shown.substr(shown.rfind('\r')));
    std::fclose(out);
    std::fclose(err);
}

}   // namespace
