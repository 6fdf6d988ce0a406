#include "ChannelClasses.h"

#include "LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Above this many members a class is first split by a hash of each member's codes, so that
// many channels alike up to late in a block are never compared pair by pair.
constexpr size_t kCompareAtMost = 16;
// Frames compared before the members found different are dropped.
constexpr uint32_t kChunkFrames = 256;

// One sample's bytes as the low bytes of an integer, read byte by byte.
uint64_t LoadExact(const uint8_t* p, uint32_t bytes)
{
    uint64_t v = 0;
    for (uint32_t i = bytes; i-- > 0;)
        v = v << 8 | p[i];
    return v;
}

// A whole word from p (the caller knows 8 bytes lie there), as the host stores it; only
// compared with another loaded alike, under one mask.
inline uint64_t LoadWord(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint64_t HashCodes(const uint8_t* p, size_t stride, uint32_t bytes, uint32_t count)
{
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (uint32_t i = 0; i < count; ++i)
        h = (h ^ LoadExact(p + size_t(i) * stride, bytes)) * 0x100000001B3ull;
    return h;
}

}   // namespace

void CChannelClasses::Start(uint16_t channels, uint32_t sampleBytes, uint32_t frameStride)
{
    m_channels = channels;
    m_sampleBytes = sampleBytes;
    m_stride = frameStride;
    const uint64_t one = 1;
    m_mask = sampleBytes >= 8 ? ~uint64_t(0) : (one << (8 * sampleBytes)) - 1;
    if (std::endian::native != std::endian::little)
        m_mask = sampleBytes >= 8 ? m_mask : m_mask << (8 * (8 - sampleBytes));
    m_classes.clear();
    if (channels > 1 && sampleBytes > 0 && sampleBytes <= 8) {
        m_classes.emplace_back(channels);
        for (uint32_t k = 0; k < channels; ++k)
            m_classes[0][k] = k;
    }
}

void CChannelClasses::Feed(const uint8_t* frames, uint32_t count)
{
    if (m_classes.empty() || count == 0)
        return;
    m_frames = frames;
    m_count = count;
    // A word read at the last channel's sample must end inside the block.
    const uint64_t bytes = uint64_t(count) * m_stride, last = uint64_t(m_channels - 1) * m_sampleBytes + 8;
    m_wideFrames = bytes >= last ? uint32_t(std::min<uint64_t>((bytes - last) / m_stride + 1, count)) : 0;
    std::vector<Members> refined;
    for (const Members& members : m_classes) {
        if (members.size() > kCompareAtMost)
            SplitByHash(members, refined);
        else
            SplitByComparing(members, refined);
    }
    m_classes = std::move(refined);
}

bool CChannelClasses::Differs(uint32_t a, uint32_t b, uint32_t first, uint32_t end) const
{
    const uint8_t* pa = m_frames + size_t(a) * m_sampleBytes;
    const uint8_t* pb = m_frames + size_t(b) * m_sampleBytes;
    uint64_t diff = 0;
    uint32_t i = first;
    for (const uint32_t wide = std::min(end, m_wideFrames); i < wide; ++i)
        diff |= (LoadWord(pa + size_t(i) * m_stride) ^ LoadWord(pb + size_t(i) * m_stride)) & m_mask;
    for (; i < end; ++i)
        diff |=
            LoadExact(pa + size_t(i) * m_stride, m_sampleBytes) ^ LoadExact(pb + size_t(i) * m_stride, m_sampleBytes);
    return diff != 0;
}

// The lowest member leads the first run; the members that differ from it are split the
// same way in turn. A member is compared chunk by chunk and dropped at the first chunk
// that differs, so channels unlike each other cost a chunk each.
void CChannelClasses::SplitByComparing(const Members& members, std::vector<Members>& refined) const
{
    Members remaining = members;
    while (remaining.size() > 1) {
        const uint32_t lead = remaining[0];
        std::vector<bool> differs(remaining.size());
        size_t alike = remaining.size() - 1;
        for (uint32_t first = 0; first < m_count && alike > 0; first += kChunkFrames) {
            const uint32_t end = std::min(m_count, first + kChunkFrames);
            for (size_t j = 1; j < remaining.size(); ++j) {
                if (!differs[j] && Differs(lead, remaining[j], first, end)) {
                    differs[j] = true;
                    --alike;
                }
            }
        }
        Members run{lead}, rest;
        for (size_t j = 1; j < remaining.size(); ++j)
            (differs[j] ? rest : run).push_back(remaining[j]);
        if (run.size() > 1)
            refined.push_back(std::move(run));
        remaining = std::move(rest);
    }
}

void CChannelClasses::SplitByHash(const Members& members, std::vector<Members>& refined) const
{
    std::vector<std::pair<uint64_t, uint32_t>> hashed;
    for (const uint32_t k : members)
        hashed.emplace_back(HashCodes(m_frames + size_t(k) * m_sampleBytes, m_stride, m_sampleBytes, m_count), k);
    std::sort(hashed.begin(), hashed.end());   // by hash, then by channel
    for (size_t first = 0; first < hashed.size();) {
        size_t end = first + 1;
        while (end < hashed.size() && hashed[end].first == hashed[first].first)
            ++end;
        Members bucket;
        for (size_t i = first; i < end; ++i)
            bucket.push_back(hashed[i].second);
        if (bucket.size() > 1)   // one signal, or hashes that collide: the comparison tells
            SplitByComparing(bucket, refined);
        first = end;
    }
}

std::vector<int> CChannelClasses::GetSameAs() const
{
    std::vector<int> sameAs(m_channels, -1);
    for (const Members& members : m_classes) {
        for (size_t j = 1; j < members.size(); ++j)
            sameAs[members[j]] = int(members[0]);
    }
    return sameAs;
}
