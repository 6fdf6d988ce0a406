#include "WavBlockReader.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

// One helper thread that reads one block at a time with a positioned read, handed over
// under a lock: a block is a few hundred KB, so the hand-over costs nothing beside it.
class CWavBlockReader::CReadAhead
{
public:
    explicit CReadAhead(CFile& file) : m_file(file), m_thread([this] { Run(); }) {}

    ~CReadAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // Starts reading bytes at offset into target, which is left alone until Wait.
    void Start(uint64_t offset, uint8_t* target, uint64_t bytes)
    {
        {
            std::lock_guard lock(m_mutex);
            m_offset = offset;
            m_target = target;
            m_bytes = bytes;
            m_busy = true;
        }
        m_changed.notify_all();
    }

    // Waits for the read started last: true when every byte came, else its errno in error.
    bool Wait(int& error)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_busy; });
        error = m_errno;
        return m_read;
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_busy || m_quit; });
            if (!m_busy)
                return;
            lock.unlock();
            errno = 0;   // a file that ends early is no system error
            const bool read = m_file.ReadAt(m_offset, m_target, m_bytes) != 0;
            const int error = errno;
            lock.lock();
            m_read = read;
            m_errno = error;
            m_busy = false;
            m_changed.notify_all();
        }
    }

    CFile& m_file;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_offset = 0;
    uint8_t* m_target = nullptr;
    uint64_t m_bytes = 0;
    bool m_busy = false;
    bool m_quit = false;
    bool m_read = false;
    int m_errno = 0;
    std::thread m_thread;   // last: it starts once the fields above stand
};

namespace {
// A file of more blocks than this is read ahead; a smaller one is read before a thread
// would be of use (a batch of short files starts none).
constexpr uint64_t kReadAheadBlocks = 3;
}   // namespace

CWavBlockReader::CWavBlockReader() = default;

CWavBlockReader::~CWavBlockReader()
{
    DropReadAhead();
}

void CWavBlockReader::DropReadAhead()
{
    if (!m_nextStarted)
        return;
    int error = 0;
    m_readAhead->Wait(error);
    m_nextStarted = false;
}

void CWavBlockReader::Close()
{
    DropReadAhead();
    m_file.Close();
}

void CWavBlockReader::Rewind()
{
    DropReadAhead();
    m_done = 0;
    m_count = 0;
}

int CWavBlockReader::Open(const std::string& path)
{
    DropReadAhead();
    m_layout = SWavLayout();
    m_count = 0;
    m_done = 0;
    m_errno = 0;
    m_fileSize = 0;
    if (!m_file.OpenRead(path)) {
        m_errno = errno;
        m_error = EWavError::OpenFailed;
        return 0;
    }
    m_fileSize = m_file.GetOpenLength();
    CWavFileSource header(m_file);
    m_layout = ReadWavLayout(header);
    m_error = m_layout.error;
    if (m_error == EWavError::ReadFailed)
        m_errno = errno;
    if (m_error != EWavError::None)
        return 0;
    const uint64_t stride = std::max<uint64_t>(m_layout.frameStride, 1);
    m_blockFrames = uint32_t(std::clamp<uint64_t>(kBlockBytes / stride, 1, kMaxBlockFrames));
    m_block.resize(size_t(std::min<uint64_t>(m_blockFrames, m_layout.frames) * m_layout.frameStride));
    if (m_layout.frames > kReadAheadBlocks * m_blockFrames && !m_readAhead) {
        try {
            m_readAhead = std::make_unique<CReadAhead>(m_file);
        } catch (const std::system_error&) {
            // no thread to spare: every block is read when it is asked for
        }
    }
    if (m_readAhead)
        m_next.resize(m_block.size());
    return 1;
}

int CWavBlockReader::ReadBlock()
{
    m_done += m_count;
    m_count = uint32_t(std::min<uint64_t>(m_layout.frames - m_done, m_blockFrames));
    if (m_count == 0)
        return 1;
    const uint64_t offset = m_layout.dataOffset + m_done * m_layout.frameStride;
    const uint64_t bytes = uint64_t(m_count) * m_layout.frameStride;
    bool read;
    int error;
    if (m_nextStarted && m_nextOffset == offset) {
        read = m_readAhead->Wait(error);
        m_nextStarted = false;
        m_block.swap(m_next);
    } else {
        DropReadAhead();
        errno = 0;   // a file that ends early is no system error: EIO stands for it
        read = m_file.ReadAt(offset, m_block.data(), bytes) != 0;
        error = errno;
    }
    if (!read) {
        m_errno = error != 0 ? error : EIO;
        m_error = EWavError::ReadFailed;
        m_count = 0;
        return 0;
    }
    const uint64_t after = m_done + m_count;
    if (m_readAhead && after < m_layout.frames && m_layout.frames > kReadAheadBlocks * m_blockFrames) {
        const uint64_t count = std::min<uint64_t>(m_layout.frames - after, m_blockFrames);
        m_nextOffset = offset + bytes;
        m_readAhead->Start(m_nextOffset, m_next.data(), count * m_layout.frameStride);
        m_nextStarted = true;
    }
    return 1;
}

int CWavBlockReader::ConvertBlock(uint16_t channel, double* out) const
{
    if (channel >= m_layout.channels)
        return 0;
    return ConvertWavFrames(m_layout, m_block.data(), m_count, channel, out);
}
