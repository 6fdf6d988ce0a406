#include "PlanarChannels.h"

#include "FrameTranspose.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

bool CPlanarChannels::Prepare(const SWavLayout& layout, EPcmOutput output, const CPcmEncoder& encoder,
                              uint32_t blockFrames, size_t groupSize)
{
    m_sampleBytes = layout.bits / 8u;
    m_used = layout.frameStride >= kMinStride && !encoder.IsDithered() && layout.bits % 8 == 0 &&
        layout.frameStride == uint32_t(layout.channels) * m_sampleBytes;
    if (!m_used) {
        ReleaseRows();   // a batch's next files need not keep a file of many channels' rows
        return false;
    }
    m_layout = layout;
    // A 16-bit source's 16-bit outputs hold its codes, -32768 raised to -32767: the turn
    // does that itself, and the rows are the outputs' samples.
    m_floored = layout.encoding == EWavEncoding::Int16 && output == EPcmOutput::Pcm16;
    const uint32_t outBytes = encoder.GetSampleBytes();
    m_rowFrames = outBytes >= m_sampleBytes ? std::max(blockFrames, uint32_t(kGatherBytes / outBytes)) : blockFrames;
    // A short file's rows need only its frames.
    m_rowFrames = uint32_t(std::clamp<uint64_t>(layout.frames, 1, m_rowFrames));
    m_pitch = TransposePitch(m_rowFrames, m_sampleBytes);
    SWavLayout mono = layout;
    mono.channels = 1;
    mono.channelMask = 0;
    mono.frameStride = m_sampleBytes;
    mono.blockAlign = uint16_t(m_sampleBytes);
    // Every byte a row holds is written before it is read: the rows need no zeros.
    const size_t bytes = m_pitch * std::min<size_t>(groupSize, layout.channels);
    if (bytes > m_rowsSize || bytes < m_rowsSize / 2) {
        ReleaseRows();
        m_rows = AllocateRows(bytes);
        m_rowsSize = m_rows ? bytes : 0;
    }
    if (!m_rows) {
        m_used = false;
        return false;
    }
    m_used = m_mono.Prepare(mono, output, false, m_rowFrames);
    return m_used;
}

CPlanarChannels::CRows CPlanarChannels::AllocateRows(size_t bytes)
{
    // Rows of many channels are megabytes touched once a block each: on huge pages they
    // cost a few page faults and TLB entries instead of thousands.
    constexpr size_t kHuge = size_t(2) << 20;
    const size_t size = (bytes + kHuge - 1) / kHuge * kHuge;
    CRows rows(static_cast<uint8_t*>(std::aligned_alloc(kHuge, size)));
    if (rows)
        madvise(rows.get(), size, MADV_HUGEPAGE);
    return rows;
}

void CPlanarChannels::ReleaseRows()
{
    m_rows.reset();
    m_rowsSize = 0;
}

void CPlanarChannels::Begin(uint16_t first, uint16_t count)
{
    m_first = first;
    m_count = count;
    m_frames = 0;
}

void CPlanarChannels::Add(const uint8_t* frames, uint32_t count)
{
    TransposeFrames(frames, m_layout.frameStride, count, m_sampleBytes, m_first, m_count,
                    m_rows.get() + size_t(m_frames) * m_sampleBytes, m_pitch, m_floored);
    m_frames += count;
}

const uint8_t* CPlanarChannels::Encode(uint16_t i)
{
    if (m_floored)
        return m_rows.get() + size_t(i) * m_pitch;
    m_mono.SetBlock(m_rows.get() + size_t(i) * m_pitch, m_frames);
    return m_mono.EncodeChannel(0);
}
