#include "PendingFiles.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

// A fixed table of pointers, so that the signal handler needs no lock and no allocation:
// a slot is claimed by storing the pointer to a copy of the path (null -> path), and
// freed by storing null again. The copies live on the heap, so the table itself costs
// 8 bytes a slot, and slots that are never used are never touched (no resident memory).
std::atomic<char*> g_slots[kPendingFileCapacity];
static_assert(std::atomic<char*>::is_always_lock_free, "the signal handler reads the slots");

// Where the search for a free slot starts: files come and go roughly in order, so the
// slot after the last one claimed is usually free, and thousands of outputs of one source
// are recorded without scanning the table each time.
std::atomic<size_t> g_nextSlot{0};

// Set by RemovePendingFiles before it reads the slots. A record forgotten after that
// keeps its copy of the path: the handler may be reading it.
std::atomic<bool> g_removing{false};

std::atomic<size_t> g_unrecorded{0};

// Creations between BeginPendingCreation and EndPendingCreation.
std::atomic<int> g_creating{0};

}   // namespace

CPendingFile::CPendingFile(const std::string& path)
{
    char* copy = new char[path.size() + 1];
    std::memcpy(copy, path.c_str(), path.size() + 1);
    const size_t start = g_nextSlot.load(std::memory_order_relaxed);
    for (size_t n = 0; n < kPendingFileCapacity; ++n) {
        const size_t i = (start + n) % kPendingFileCapacity;
        char* expected = nullptr;
        if (g_slots[i].compare_exchange_strong(expected, copy)) {
            g_nextSlot.store((i + 1) % kPendingFileCapacity, std::memory_order_relaxed);
            m_path = copy;
            m_slot = i;
            return;
        }
    }
    delete[] copy;
    g_unrecorded.fetch_add(1, std::memory_order_relaxed);
}

size_t CountUnrecordedFiles() { return g_unrecorded.load(std::memory_order_relaxed); }

// The slot is emptied before the removal flag is read (both sequentially consistent): a
// handler that has not set the flag by then will find the slot empty, and one that has
// may still be reading the copy, which must then stay.
CPendingFile::~CPendingFile()
{
    if (m_path == nullptr)
        return;
    g_slots[m_slot].store(nullptr);
    if (!g_removing.load())
        delete[] m_path;
}

// Both sides are sequentially consistent: a creation that did not see the removal's flag
// is counted before the removal reads the count, which then waits for its file to exist.
void BeginPendingCreation()
{
    g_creating.fetch_add(1);
    if (!g_removing.load())
        return;
    g_creating.fetch_sub(1);
    for (;;)
        pause();   // the removal's handler ends the process
}

void EndPendingCreation() { g_creating.fetch_sub(1); }

void RemovePendingFiles()
{
    g_removing.store(true);
    // Bounded: the handler may have interrupted a creation on its own thread, which can
    // never end; that file is never created, since the process ends first.
    for (int wait = 0; wait < 200 && g_creating.load() != 0; ++wait) {
        const timespec nap{0, 1000 * 1000};
        nanosleep(&nap, nullptr);
    }
    for (std::atomic<char*>& slot : g_slots) {
        const char* path = slot.load();
        if (path != nullptr)
            unlink(path);
    }
}
