/*
 * Collects the failures and the abort of one run and turns them into a heading, a step text and a
 * message box. The methods that touch the fields lock the mutex for just that access. The two that
 * build on them, ShowInCompletionView and FailureBox, must not hold it while calling them, since a
 * std::mutex cannot be locked twice by one thread.
 */
#include "RunOutcome.h"

#include "PrintablePath.h"
#include "TaskRunner.h"

namespace {

// More lines than this make a box taller than a small screen; the rest go to its details.
constexpr size_t kBoxLines = 12;

std::string FileCount(size_t count) { return std::to_string(count) + (count == 1 ? " File Failed" : " Files Failed"); }

}   // namespace

void CRunOutcome::Reset()
{
    std::lock_guard lock(m_mutex);
    m_failures.clear();
    m_aborted = false;
}

void CRunOutcome::AddFailure(const std::string& path, const std::string& reason)
{
    std::lock_guard lock(m_mutex);
    m_failures.push_back(PrintablePath(path) + ": " + reason);
}

void CRunOutcome::SetAborted()
{
    std::lock_guard lock(m_mutex);
    m_aborted = true;
}

std::vector<std::string> CRunOutcome::GetFailures() const
{
    std::lock_guard lock(m_mutex);
    // The copy is made before the lock is released, so the caller can walk it while the worker
    // adds more.
    return m_failures;
}

bool CRunOutcome::WasAborted() const
{
    std::lock_guard lock(m_mutex);
    return m_aborted;
}

std::string CRunOutcome::Heading() const
{
    std::lock_guard lock(m_mutex);
    if (m_aborted)
        return m_failures.empty() ? "Extraction Aborted" : "Extraction Aborted: " + FileCount(m_failures.size());
    return m_failures.empty() ? std::string() : "Extraction Ended: " + FileCount(m_failures.size());
}

// After an abort the job's last step text names a file it never wrote.
void CRunOutcome::ShowInCompletionView(CTaskRunner& task) const
{
    const std::string heading = Heading();
    if (heading.empty())
        return;
    task.SetTaskName(heading);
    if (WasAborted())
        task.SetStepName("Aborted by the user");
}

CRunOutcome::SFailureBox CRunOutcome::FailureBox() const
{
    // One copy serves the count, the text and the details, so they agree with each other.
    const std::vector<std::string> failures = GetFailures();
    SFailureBox box;
    if (failures.empty())
        return box;
    box.text = failures.size() == 1 ? "1 file failed:\n" : std::to_string(failures.size()) + " files failed:\n";
    for (size_t i = 0; i < failures.size() && i < kBoxLines; ++i)
        box.text += "\n" + failures[i];
    // With 12 failures the text holds them all and details stay empty; with 15 it lists 12, adds
    // "... and 3 more", and details hold all 15.
    if (failures.size() <= kBoxLines)
        return box;
    box.text += "\n... and " + std::to_string(failures.size() - kBoxLines) + " more (see the details).";
    for (const std::string& line : failures)
        box.details += line + "\n";
    return box;
}
