#pragma once
// CRunOutcome: how one extraction ended, as the main window tells it. The job reports each
// failed file (with the same reason the console prints) and an abort on its worker; when
// the job has returned, still on the worker, the progress window's heading and step text
// are set from what was reported; once the progress window has closed, the window's own
// thread takes the failures for its message box. A run without failures and without an
// abort changes nothing: its heading stays the job's own.
#include <mutex>
#include <string>
#include <vector>

class CTaskRunner;

class CRunOutcome
{
public:
    // Forgets the last run (front's thread, before the run starts).
    void Reset();

    // On the worker: a file that failed (the path as the job gave it, shown with its
    // control characters as '?'), and the abort.
    void AddFailure(const std::string& path, const std::string& reason);
    void SetAborted();

    // The heading for the completion view: "Extraction Aborted", "Extraction Ended: 2
    // Files Failed", "Extraction Aborted: 1 File Failed"; empty when the run went well.
    std::string Heading() const;
    // Sets the heading and the step text on the runner when there is something to say
    // (on the worker, after the job).
    void ShowInCompletionView(CTaskRunner& task) const;

    // The failures as "PATH: REASON", in the order they happened.
    std::vector<std::string> GetFailures() const;
    bool WasAborted() const;

    // The message box for the failures: the first lines in its text, and every line in
    // its details when there are more than fit. Both empty when nothing failed.
    struct SFailureBox
    {
        std::string text;
        std::string details;
    };
    SFailureBox FailureBox() const;

private:
    mutable std::mutex m_mutex;   // the worker writes while the window's thread may read
    std::vector<std::string> m_failures;
    bool m_aborted = false;
};
