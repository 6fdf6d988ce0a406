#pragma once
// CTaskLog: the task runner's log, without any window or thread: the two texts (the
// earlier runs' log loaded from the file, and this run's), the settings that decide what
// the log box shows and what the file keeps, the file's name beside the executable, and
// loading and saving the file (CLogFile does the bytes and the locking).
//
// CTaskRunner owns one and exposes its operations as its own log operations, passing its
// pause gate and showing the box; nothing here is thread-safe, and the runner uses it on
// one thread at a time (the worker while the procedure runs, the front's thread around it).
#include <cstdint>
#include <functional>
#include <string>

class CTaskLog
{
public:
    CTaskLog();

    // --- The file's name ---
    // The folder that SetFileName puts the log in (default: the executable's folder).
    void SetProgramFolder(const std::string& folder);
    // FileName = program folder + "/" + name (the bare name when no folder is known).
    void SetFileName(const std::string& name);

    // --- The texts ---
    // Show-old flag, fresh flag, limit (at least 64); loads the saved log unless fresh
    // (only its last limit + 19 characters: what a save can keep, with its mark).
    void SetOptions(int showOld, int fresh, uint32_t limit);
    // Drops the saved log and the save at close; this run's text stays.
    void Clear();
    void Append(const std::string& text) { m_text += text; }
    void SetText(const std::string& text) { m_text = text; }

    // --- The log box ---
    // The text the log box shows after a log change: old log + this run's, or this run's
    // alone when the show-old flag is clear.
    std::string BoxText() const;
    // A change of the log is about to be shown: true when the box may just take the
    // appended text at its end (an append after a change shown this way), false when it
    // must be given BoxText() whole, so that a line costs the same however long the log
    // has grown.
    bool BoxChangeExtends(bool isAppend);
    // The box was filled some other way: the next change gives it the whole text.
    void ForgetBoxText() { m_boxTextSent = false; }

    // --- Saving ---
    // Writes the log file now: the file's current text (the loaded one when the file has
    // gone; none with the fresh flag) followed by this run's, cut to the limit, written
    // aside and renamed into place under the file's lock (CLogFile::Save). Returns 1 when
    // written, both texts then empty; 0 when not, the file then as it was, both texts kept
    // and the reason in GetSaveError.
    int Save();
    // Asked while a save waits for another process's lock on the file: true ends the
    // wait at once, and the save fails.
    void SetSaveInterrupt(std::function<bool()> interrupt) { m_saveInterrupt = std::move(interrupt); }

    // --- The time stamp ---
    // Local time as "%H:%M:%S - %A, %B %d, %Y" with English names, or what the source set
    // by tests gives.
    std::string TimeStamp() const;
    void SetTimeStampSource(std::function<std::string()> source) { m_timeStampSource = std::move(source); }
    static std::string FormatTimeStamp(int year, int month, int day, int weekday, int hour, int minute, int second);
    // The folder of the running program, with its trailing '/'; empty when unknown.
    static std::string ExecutableFolder();

    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetText() const { return m_text; }
    const std::string& GetOldText() const { return m_oldText; }
    const std::string& GetSaveError() const { return m_saveError; }
    uint32_t GetLimit() const { return m_limit; }
    int GetShowOld() const { return m_showOld; }
    int GetSave() const { return m_save; }

private:
    std::string m_programFolder;
    std::string m_fileName;
    std::string m_oldText;
    bool m_oldCut = false;   // the file held more before m_oldText
    std::string m_text;
    std::string m_saveError;
    uint32_t m_limit = 1000;
    int m_showOld = 1;
    int m_save = 0;
    int m_fresh = 0;
    bool m_boxTextSent = false;   // false once anything else may have changed the box
    std::function<std::string()> m_timeStampSource;
    std::function<bool()> m_saveInterrupt;
};
