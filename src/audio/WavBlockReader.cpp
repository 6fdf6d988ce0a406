/*
 * Delivers a file's frames in order, one block per ReadBlock, while a helper thread may already be
 * fetching the next. Open parses the header and sizes the buffers; ReadBlock then fills m_block,
 * by a swap with m_next when the block was read ahead, and starts the following read. The file and
 * m_next are shared with the helper, so opening, closing, rewinding and resizing first wait for
 * it.
 */
#include "WavBlockReader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>

namespace {

// Shared by all readers of the process, on whatever threads they run, hence atomic.
std::atomic<uint64_t> g_passesBegun{0};

}   // namespace

uint64_t CWavBlockReader::GetPassesBegun() { return g_passesBegun.load(); }

void CWavBlockReader::DropReadAhead()
{
    if (!m_nextStarted)
        return;
    // m_nextStarted is set only after a Start, so the helper exists here.
    m_readAhead->Wait();
    m_nextStarted = false;
}

void CWavBlockReader::Close()
{
    DropReadAhead();
    m_file.Close();
}

int CWavBlockReader::ReadMetadata(CWavMetadata& metadata)
{
    CWavFileSource source(m_file);
    if (metadata.Read(source, m_layout))
        return 1;
    m_errno = errno;
    m_error = EWavError::ReadFailed;
    return 0;
}

void CWavBlockReader::Rewind()
{
    DropReadAhead();
    // Both must go to zero: ReadBlock adds m_count to m_done first, and a count left over would
    // skip frames.
    m_done = 0;
    m_count = 0;
}

int CWavBlockReader::Open(const std::string& path, bool acceptCut)
{
    // The helper may still be reading the previous file into m_next.
    DropReadAhead();
    m_layout = SWavLayout();
    m_count = 0;
    m_done = 0;
    m_errno = 0;
    m_fileSize = 0;
    m_statedFrames = 0;
    if (!m_file.OpenRead(path)) {
        m_errno = errno;
        m_error = EWavError::OpenFailed;
        return 0;
    }
    m_fileSize = m_file.GetOpenLength();
    CWavFileSource header(m_file);
    m_layout = ReadWavLayout(header);
    // Taken before a cut file's frames are lowered, as IsCut compares the two.
    m_statedFrames = m_layout.frames;
    if (acceptCut && m_layout.error == EWavError::Truncated) {
        m_layout.frames = m_layout.framesHeld;
        m_layout.error = EWavError::None;
    }
    m_error = m_layout.error;
    if (m_error == EWavError::ReadFailed)
        m_errno = errno;
    if (m_error != EWavError::None)
        return 0;
    PrepareBlocks();
    return 1;
}

void CWavBlockReader::SetBlockBytes(uint64_t bytes)
{
    Rewind();
    m_blockBytes = bytes;
    m_maxBlockFrames = kMaxBlockFramesAtAll;
    // With no file open the size is only noted, and the next Open applies it.
    if (m_file.IsOpen() && m_error == EWavError::None)
        PrepareBlocks();
}

void CWavBlockReader::PrepareBlocks()
{
    const uint64_t stride = std::max<uint64_t>(m_layout.frameStride, 1);
    // 262144 bytes at stride 6 make 43690 frames; at stride 2 they make 131072, which the default
    // limit lowers to 65536.
    m_blockFrames = uint32_t(std::clamp<uint64_t>(m_blockBytes / stride, 1, m_maxBlockFrames));
    m_block.resize(size_t(std::min<uint64_t>(m_blockFrames, m_layout.frames) * m_layout.frameStride));
    if (ReadsAhead() && !m_readAhead) {
        try {
            m_readAhead = std::make_unique<CHelperThread>();
        } catch (const std::system_error&) {
            // no thread to spare: every block is read when it is asked for
        }
    }
    // The same size as m_block, because ReadBlock swaps the two.
    if (m_readAhead)
        m_next.resize(m_block.size());
}

int CWavBlockReader::ReadBlock()
{
    // The previous block counts as done only now. After a failure m_count is 0, so another call
    // tries the same block again.
    m_done += m_count;
    m_count = uint32_t(std::min<uint64_t>(m_layout.frames - m_done, m_blockFrames));
    if (m_count == 0)
        return 1;
    if (m_done == 0)
        g_passesBegun.fetch_add(1, std::memory_order_relaxed);
    const uint64_t offset = m_layout.dataOffset + m_done * m_layout.frameStride;
    const uint64_t bytes = uint64_t(m_count) * m_layout.frameStride;
    bool read;
    int error;
    if (m_nextStarted && m_nextOffset == offset) {
        // Until this returns, the helper may be writing m_next and the two results read below.
        m_readAhead->Wait();
        m_nextStarted = false;
        read = m_nextRead;
        error = m_nextErrno;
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
    // Applied to the delivered block only; m_next keeps the file's byte order until it is swapped
    // in.
    if (m_layout.bigEndian)
        ToLittleEndianFrames(m_layout, m_block.data(), m_count);
    const uint64_t after = m_done + m_count;
    if (m_readAhead && after < m_layout.frames && ReadsAhead()) {
        // With 10 frames in blocks of 3, the last read ahead starts at frame 9 and takes 1.
        const uint64_t count = std::min<uint64_t>(m_layout.frames - after, m_blockFrames);
        m_nextOffset = offset + bytes;
        // The count is captured by value, while m_nextOffset stays unchanged until the read is
        // waited for. Each thread has its own errno, so the helper's is handed over in
        // m_nextErrno.
        m_readAhead->Start([this, count] {
            errno = 0;
            m_nextRead = m_file.ReadAt(m_nextOffset, m_next.data(), count * m_layout.frameStride) != 0;
            m_nextErrno = errno;
        });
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
