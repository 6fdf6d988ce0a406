#include "WavBlockReader.h"

#include <algorithm>
#include <cerrno>

int CWavBlockReader::Open(const std::string& path)
{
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
    return 1;
}

int CWavBlockReader::ReadBlock()
{
    m_done += m_count;
    m_count = uint32_t(std::min<uint64_t>(m_layout.frames - m_done, m_blockFrames));
    if (m_count == 0)
        return 1;
    const uint64_t offset = m_layout.dataOffset + m_done * m_layout.frameStride;
    errno = 0;   // a file that ends early is no system error: EIO stands for it
    if (!m_file.ReadAt(offset, m_block.data(), uint64_t(m_count) * m_layout.frameStride)) {
        m_errno = errno != 0 ? errno : EIO;
        m_error = EWavError::ReadFailed;
        m_count = 0;
        return 0;
    }
    return 1;
}

int CWavBlockReader::ConvertBlock(uint16_t channel, double* out) const
{
    if (channel >= m_layout.channels)
        return 0;
    return ConvertWavFrames(m_layout, m_block.data(), m_count, channel, out);
}
