/*
 * Open sizes the conversion buffers for a full block, and each ReadNext overwrites them, one
 * channel at a time, so GetData() holds a block only until the next call.
 */
#include "WaveStream.h"

#include <algorithm>
#include <climits>

int CWaveStream::Open(const std::string& path)
{
    m_channels = 0;
    m_bytes = 0;
    if (!m_reader.Open(path))
        return 0;
    const SWavLayout& layout = m_reader.GetLayout();
    if (layout.channels == 0 || layout.rate == 0 || layout.rate > uint32_t(INT_MAX)) {
        m_reader.Close();
        return 0;
    }
    m_channels = std::min<uint16_t>(layout.channels, 2);
    const uint32_t frames = m_reader.GetBlockFrames();
    if (m_samples.GetCount() != frames && !m_samples.Resize(frames, 0)) {
        m_reader.Close();
        return 0;
    }
    m_pcm.resize(size_t(frames) * 2 * m_channels);
    return 1;
}

int CWaveStream::ReadNext()
{
    // Stays 0 until every channel has converted, so a failed read never leaves the previous
    // block's size behind.
    m_bytes = 0;
    if (!m_reader.ReadBlock())
        return 0;
    const uint32_t count = m_reader.GetCount();
    for (uint16_t channel = 0; channel < m_channels; ++channel) {
        if (!m_reader.ConvertBlock(channel, m_samples.GetSamples()) ||
            (count > 0 && !m_samples.ToPCM(m_pcm.data(), 0, 0, count, 16, channel, m_channels)))
            return 0;
    }
    m_bytes = size_t(count) * 2 * m_channels;
    return 1;
}

uint64_t CWaveStream::GetBufferBytes() const
{
    const SWavLayout& layout = m_reader.GetLayout();
    // A file shorter than one block counts only its own frames: 100 frames of stride 4 give 400
    // bytes, or 800 when reading ahead.
    const uint64_t blockBytes = std::min<uint64_t>(m_reader.GetBlockFrames(), layout.frames) * layout.frameStride;
    return blockBytes * (m_reader.ReadsAhead() ? 2 : 1) + uint64_t(m_samples.GetCount()) * sizeof(double) +
        m_pcm.size();
}
