#include "ChannelWatch.h"

#include "PcmDecode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// The integer encodings are measured on their codes, never through doubles: one pass of
// integer arithmetic per channel that the compiler turns into vector code.
bool IsIntegerEncoding(EWavEncoding encoding)
{
    return encoding == EWavEncoding::Unsigned8 || encoding == EWavEncoding::Int16 || encoding == EWavEncoding::Int24 ||
        encoding == EWavEncoding::Int32;
}

// The reader's scale for those codes: x = code * scale.
double CodeScale(EWavEncoding encoding)
{
    switch (encoding) {
    case EWavEncoding::Unsigned8: return PcmDecode::kInv127;
    case EWavEncoding::Int16: return PcmDecode::kInv32767;
    case EWavEncoding::Int24: return PcmDecode::kInv8388607;
    case EWavEncoding::Int32: return PcmDecode::kInv2147483647;
    default: return 1.0;
    }
}

inline int64_t CodeU8(const uint8_t* p) { return int64_t(p[0]) - 128; }
inline int64_t CodeS16(const uint8_t* p) { return int16_t(ReadU16(p)); }
inline int64_t CodeS24(const uint8_t* p) { return int32_t(ReadU24(p) << 8) >> 8; }
inline int64_t CodeS32(const uint8_t* p) { return int32_t(ReadU32(p)); }

// Squares of 24-bit codes add up past 64 bits after 2^18 of them: sums are kept in 64
// bits over runs this long, then added to the wide total.
constexpr uint32_t kSquaresRun = 4096;

struct SIntMeter
{
    uint64_t maxAbs = 0;
    long double sumSq = 0.0L;
    bool nonZero = false;
};

template <size_t Stride, class Code>
void MeasureFixed(const uint8_t* p, size_t stride, uint32_t count, Code code, bool wideSquares, SIntMeter& m)
{
    const size_t step = Stride != 0 ? Stride : stride;
    for (uint32_t first = 0; first < count; first += kSquaresRun) {
        const uint32_t end = std::min(count, first + kSquaresRun);
        uint64_t maxAbs = 0, squares = 0;
        double wide = 0.0;
        for (uint32_t i = first; i < end; ++i) {
            const int64_t v = code(p + size_t(i) * step);
            const uint64_t a = uint64_t(v < 0 ? -v : v);
            maxAbs = std::max(maxAbs, a);
            if (wideSquares)
                wide += double(v) * double(v);
            else
                squares += a * a;
        }
        m.maxAbs = std::max(m.maxAbs, maxAbs);
        m.sumSq += wideSquares ? (long double)wide : (long double)squares;
    }
    m.nonZero = m.nonZero || m.maxAbs != 0;
}

template <size_t Width, class Code>
void MeasureCodes(const uint8_t* p, size_t stride, uint32_t count, Code code, SIntMeter& m)
{
    const bool wide = Width == 4;
    if (stride == Width)
        return MeasureFixed<Width>(p, stride, count, code, wide, m);
    if (stride == 2 * Width)
        return MeasureFixed<2 * Width>(p, stride, count, code, wide, m);
    MeasureFixed<0>(p, stride, count, code, wide, m);
}

// 16-bit frames of 1, 2, 4 or 8 channels measured as one flat run of samples in eight
// lanes, lane l holding channel l % channels: no gathering of strided samples, and the
// lanes' loop is what the compiler turns into vector code.
constexpr size_t kLanes = 8;

struct SLanes
{
    int32_t max[kLanes] = {};
    int32_t min[kLanes] = {};
    int64_t squares[kLanes] = {};
};

void MeasureInt16Lanes(const uint8_t* frames, size_t samples, SLanes& lanes)
{
    int16_t v[kLanes];
    size_t i = 0;
    for (; i + kLanes <= samples; i += kLanes) {
        std::memcpy(v, frames + 2 * i, sizeof v);   // little-endian samples on a little-endian host
        for (size_t l = 0; l < kLanes; ++l) {
            lanes.max[l] = std::max<int32_t>(lanes.max[l], v[l]);
            lanes.min[l] = std::min<int32_t>(lanes.min[l], v[l]);
            lanes.squares[l] += int32_t(v[l]) * int32_t(v[l]);
        }
    }
    for (size_t l = 0; i < samples; ++i, ++l) {
        const int32_t s = int16_t(ReadU16(frames + 2 * i));
        lanes.max[l] = std::max(lanes.max[l], s);
        lanes.min[l] = std::min(lanes.min[l], s);
        lanes.squares[l] += s * s;
    }
}

// Whether any sample of the run is other than zero, for a watch without levels.
template <class Code>
bool AnyNonZero(const uint8_t* p, size_t stride, uint32_t count, Code code)
{
    int64_t any = 0;
    for (uint32_t i = 0; i < count; ++i)
        any |= code(p + size_t(i) * stride);
    return any != 0;
}

// One sample's bytes as an integer, for the comparisons of the identity watch.
template <uint32_t Bytes>
inline uint64_t LoadCode(const uint8_t* p)
{
    uint64_t v = 0;
    std::memcpy(&v, p, Bytes);
    return v;
}

template <uint32_t Bytes>
uint64_t HashRun(const uint8_t* p, size_t stride, uint32_t count)
{
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (uint32_t i = 0; i < count; ++i)
        h = (h ^ LoadCode<Bytes>(p + size_t(i) * stride)) * 0x100000001B3ull;
    return h;
}

template <uint32_t Bytes>
bool SameRun(const uint8_t* a, const uint8_t* b, size_t stride, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (LoadCode<Bytes>(a + size_t(i) * stride) != LoadCode<Bytes>(b + size_t(i) * stride))
            return false;
    }
    return true;
}

uint64_t HashChannel(const uint8_t* p, size_t stride, uint32_t bytes, uint32_t count)
{
    switch (bytes) {
    case 1: return HashRun<1>(p, stride, count);
    case 2: return HashRun<2>(p, stride, count);
    case 3: return HashRun<3>(p, stride, count);
    case 4: return HashRun<4>(p, stride, count);
    case 8: return HashRun<8>(p, stride, count);
    default: {
        uint64_t h = 0;
        for (uint32_t i = 0; i < count; ++i)
            h = (h ^ HashRun<1>(p + size_t(i) * stride, 1, bytes)) * 0x100000001B3ull;
        return h;
    }
    }
}

bool SameChannel(const uint8_t* a, const uint8_t* b, size_t stride, uint32_t bytes, uint32_t count)
{
    switch (bytes) {
    case 1: return SameRun<1>(a, b, stride, count);
    case 2: return SameRun<2>(a, b, stride, count);
    case 3: return SameRun<3>(a, b, stride, count);
    case 4: return SameRun<4>(a, b, stride, count);
    case 8: return SameRun<8>(a, b, stride, count);
    default:
        for (uint32_t i = 0; i < count; ++i) {
            if (std::memcmp(a + size_t(i) * stride, b + size_t(i) * stride, bytes) != 0)
                return false;
        }
        return true;
    }
}

}   // namespace

void CChannelWatch::Start(const SWavLayout& layout, bool levels, bool identity)
{
    m_layout = layout;
    m_levels = levels;
    m_identity = identity;
    m_sampleBytes = layout.channels > 0 ? layout.frameStride / layout.channels : 0;
    m_frames = 0;
    m_meters.assign(layout.channels, SMeter());
    m_classes.clear();
    if (identity && layout.channels > 1) {
        m_classes.emplace_back(layout.channels);
        for (uint32_t k = 0; k < layout.channels; ++k)
            m_classes[0][k] = k;
    }
}

void CChannelWatch::Feed(const uint8_t* frames, uint32_t count)
{
    if (count == 0)
        return;
    const uint16_t channels = m_layout.channels;
    if (m_levels && m_layout.encoding == EWavEncoding::Int16 && channels > 0 && kLanes % channels == 0 &&
        m_layout.frameStride == 2u * channels && std::endian::native == std::endian::little) {
        SLanes lanes;
        MeasureInt16Lanes(frames, size_t(count) * channels, lanes);
        for (size_t l = 0; l < kLanes; ++l) {
            SMeter& meter = m_meters[l % channels];
            const uint64_t maxAbs = uint64_t(std::max(lanes.max[l], -lanes.min[l]));
            meter.maxAbs = std::max(meter.maxAbs, maxAbs);
            meter.sumSq += (long double)lanes.squares[l];
            meter.nonZero = meter.nonZero || meter.maxAbs != 0;
        }
    } else {
        for (uint16_t k = 0; k < channels; ++k)
            MeasureChannel(k, frames, count);
    }
    if (!m_classes.empty())
        RefineClasses(frames, count);
    m_frames += count;
}

void CChannelWatch::MeasureChannel(uint16_t channel, const uint8_t* frames, uint32_t count)
{
    SMeter& meter = m_meters[channel];
    const uint8_t* p = frames + size_t(channel) * m_sampleBytes;
    const size_t stride = m_layout.frameStride;
    if (IsIntegerEncoding(m_layout.encoding)) {
        if (!m_levels) {
            // Silence alone: a channel once heard needs no more looking at.
            if (meter.nonZero)
                return;
            switch (m_layout.encoding) {
            case EWavEncoding::Unsigned8: meter.nonZero = AnyNonZero(p, stride, count, CodeU8); break;
            case EWavEncoding::Int16: meter.nonZero = AnyNonZero(p, stride, count, CodeS16); break;
            case EWavEncoding::Int24: meter.nonZero = AnyNonZero(p, stride, count, CodeS24); break;
            default: meter.nonZero = AnyNonZero(p, stride, count, CodeS32); break;
            }
            return;
        }
        SIntMeter m{meter.maxAbs, meter.sumSq, meter.nonZero};
        switch (m_layout.encoding) {
        case EWavEncoding::Unsigned8: MeasureCodes<1>(p, stride, count, CodeU8, m); break;
        case EWavEncoding::Int16: MeasureCodes<2>(p, stride, count, CodeS16, m); break;
        case EWavEncoding::Int24: MeasureCodes<3>(p, stride, count, CodeS24, m); break;
        default: MeasureCodes<4>(p, stride, count, CodeS32, m); break;
        }
        meter.maxAbs = m.maxAbs;
        meter.sumSq = m.sumSq;
        meter.nonZero = m.nonZero;
        return;
    }
    if (!m_levels && meter.nonZero)
        return;
    // Every other encoding is measured on the reader's own doubles.
    m_scratch.resize(std::max<size_t>(m_scratch.size(), count));
    if (!ConvertWavFrames(m_layout, frames, count, channel, m_scratch.data()))
        return;
    double peak = meter.peak, squares = 0.0;
    bool nonZero = meter.nonZero;
    for (uint32_t i = 0; i < count; ++i) {
        const double x = m_scratch[i];
        peak = std::max(peak, std::fabs(x));
        squares += x * x;
        nonZero = nonZero || x != 0.0;
    }
    meter.peak = peak;
    meter.sumSq += squares;
    meter.nonZero = nonZero;
}

// Each class splits into the runs of members whose codes in this block match: members are
// grouped by a hash of their codes, and within a group compared exactly with each run's
// first member. Once every channel differs from every other there is no class left, and a
// block costs nothing more here.
void CChannelWatch::RefineClasses(const uint8_t* frames, uint32_t count)
{
    const size_t stride = m_layout.frameStride;
    std::vector<std::vector<uint32_t>> refined;
    std::vector<std::pair<uint64_t, uint32_t>> hashed;
    for (const std::vector<uint32_t>& members : m_classes) {
        hashed.clear();
        for (uint32_t k : members)
            hashed.emplace_back(HashChannel(frames + size_t(k) * m_sampleBytes, stride, m_sampleBytes, count), k);
        std::stable_sort(hashed.begin(), hashed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t first = 0; first < hashed.size();) {
            size_t end = first + 1;
            while (end < hashed.size() && hashed[end].first == hashed[first].first)
                ++end;
            std::vector<std::vector<uint32_t>> runs;
            for (size_t i = first; i < end; ++i) {
                const uint8_t* codes = frames + size_t(hashed[i].second) * m_sampleBytes;
                auto run = std::find_if(runs.begin(), runs.end(), [&](const std::vector<uint32_t>& r) {
                    return SameChannel(frames + size_t(r[0]) * m_sampleBytes, codes, stride, m_sampleBytes, count);
                });
                if (run == runs.end())
                    runs.push_back({hashed[i].second});
                else
                    run->push_back(hashed[i].second);
            }
            for (std::vector<uint32_t>& run : runs) {
                if (run.size() > 1)
                    refined.push_back(std::move(run));
            }
            first = end;
        }
    }
    m_classes = std::move(refined);
}

std::vector<SChannelLevel> CChannelWatch::GetLevels() const
{
    std::vector<SChannelLevel> levels(m_meters.size());
    const bool integer = IsIntegerEncoding(m_layout.encoding);
    const double scale = CodeScale(m_layout.encoding);
    for (size_t k = 0; k < levels.size(); ++k) {
        const SMeter& meter = m_meters[k];
        levels[k].silent = !meter.nonZero;
        if (!m_levels || m_frames == 0)
            continue;
        const double meanSquare = double(meter.sumSq / (long double)m_frames);
        levels[k].peak = integer ? double(meter.maxAbs) * scale : meter.peak;
        levels[k].rms = std::sqrt(meanSquare) * (integer ? scale : 1.0);
    }
    // Members are sorted by hash, not channel: the lowest of each class is its first.
    for (const std::vector<uint32_t>& members : m_classes) {
        const uint32_t lowest = *std::min_element(members.begin(), members.end());
        for (uint32_t k : members) {
            if (k != lowest)
                levels[k].sameAs = int(lowest);
        }
    }
    return levels;
}
