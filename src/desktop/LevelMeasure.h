#pragma once
// CLevelMeasure: the levels of one file's channels measured on a worker thread of its own,
// so that the window that asked goes on at once. Progress is read from two counters that
// the worker sets after every block; the result is handed to the window's thread with a
// queued call, so it runs there, between events, and never once the receiver has gone.
// Stop (and the destructor) asks the worker to stop at its next block and waits for it;
// a stopped measuring hands over nothing.
#include "ChannelLevels.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The measuring itself, MeasureChannelLevels by default; tests pass their own.
using LevelMeasureFunction = std::function<bool(const std::string& path, std::vector<SChannelLevel>& levels,
                                                const std::function<bool(uint64_t done, uint64_t total)>& progress,
                                                std::string& reason)>;

class CLevelMeasure
{
public:
    // Called on the receiver's thread: true with the levels, or false with the reason.
    using DoneFunction = std::function<void(bool ok, const std::vector<SChannelLevel>& levels, const std::string& reason)>;

    explicit CLevelMeasure(LevelMeasureFunction measure = MeasureChannelLevels);
    ~CLevelMeasure();
    CLevelMeasure(const CLevelMeasure&) = delete;
    CLevelMeasure& operator=(const CLevelMeasure&) = delete;

    // Starts measuring the file at path (a measuring still running is stopped first); done
    // runs on receiver's thread when it ends, unless it was stopped.
    void Start(const std::string& path, QObject* receiver, DoneFunction done);
    void Stop();
    // Whether the worker is measuring (started, and neither ended nor stopped).
    bool IsRunning() const { return m_running.load(); }
    // The part measured, 0 to 1 (0 before the first block).
    double GetProgress() const;

private:
    void Run(std::string path, QObject* receiver, DoneFunction done);

    LevelMeasureFunction m_measure;
    std::shared_ptr<std::atomic<bool>> m_stop;   // this measuring's: set to stop it
    std::atomic<bool> m_running{false};
    std::atomic<uint64_t> m_done{0};
    std::atomic<uint64_t> m_total{0};
    std::thread m_thread;
};
