#include "PendingFiles.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

// A fixed table, so that the signal handler needs no lock and no allocation: a slot is
// claimed (Free -> Filling), filled, then published (Ready) for the handler to see.
enum ESlot { Free, Filling, Ready };
// A split keeps up to 256 outputs open at once, the log's own file comes on top. Slots that
// are never used are never touched, so the table costs no resident memory.
constexpr int kSlots = 264;

struct SSlot
{
    std::atomic<int> state{Free};
    char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

constinit SSlot g_slots[kSlots];   // all zero at load: no code runs over the table

}   // namespace

CPendingFile::CPendingFile(const std::string& path) : m_slot(-1)
{
    if (path.size() >= PATH_MAX)
        return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = Free;
        if (g_slots[i].state.compare_exchange_strong(expected, Filling)) {
            std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
            g_slots[i].state.store(Ready);
            m_slot = i;
            return;
        }
    }
}

CPendingFile::~CPendingFile()
{
    if (m_slot >= 0)
        g_slots[m_slot].state.store(Free);
}

void RemovePendingFiles()
{
    for (SSlot& slot : g_slots) {
        if (slot.state.load() == Ready)
            unlink(slot.path);
    }
}
