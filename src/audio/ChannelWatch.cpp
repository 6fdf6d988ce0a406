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

// Whether any sample of an integer channel (not 8-bit: its zero is 128) has a byte other
// than zero, which is a code other than zero: words read at each frame and masked to the
// sample, while 8 bytes lie inside the run, then byte by byte.
bool AnyNonZeroBytes(const uint8_t* p, size_t stride, uint32_t count, uint32_t bytes, uint64_t runBytes)
{
    const uint64_t mask = bytes >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * bytes)) - 1;
    const uint64_t wide = std::endian::native == std::endian::little && runBytes >= 8
        ? std::min<uint64_t>((runBytes - 8) / stride + 1, count)
        : 0;
    uint64_t any = 0;
    uint32_t i = 0;
    for (; i < wide; ++i) {
        uint64_t v;
        std::memcpy(&v, p + size_t(i) * stride, sizeof v);
        any |= v & mask;
    }
    for (; i < count; ++i) {
        for (uint32_t b = 0; b < bytes; ++b)
            any |= p[size_t(i) * stride + b];
    }
    return any != 0;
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

}   // namespace

void CChannelWatch::Start(const SWavLayout& layout, bool levels, bool identity, bool silence)
{
    m_layout = layout;
    m_levels = levels;
    m_silence = silence || levels;
    m_identity = identity;
    m_sampleBytes = layout.channels > 0 ? layout.frameStride / layout.channels : 0;
    m_frames = 0;
    m_meters.assign(layout.channels, SMeter());
    m_classes.Start(identity ? layout.channels : 0, m_sampleBytes, layout.frameStride);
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
    } else if (m_silence) {
        for (uint16_t k = 0; k < channels; ++k)
            MeasureChannel(k, frames, count);
    }
    m_classes.Feed(frames, count);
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
            const uint64_t runBytes = uint64_t(count) * stride - size_t(channel) * m_sampleBytes;
            meter.nonZero = m_layout.encoding == EWavEncoding::Unsigned8
                ? AnyNonZero(p, stride, count, CodeU8)
                : AnyNonZeroBytes(p, stride, count, m_sampleBytes, runBytes);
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
    const std::vector<int> sameAs = m_classes.GetSameAs();
    for (size_t k = 0; k < levels.size() && k < sameAs.size(); ++k)
        levels[k].sameAs = sameAs[k];
    return levels;
}
