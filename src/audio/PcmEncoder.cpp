#include "PcmEncoder.h"

#include "PcmDecode.h"
#include "PcmDither.h"
#include "PcmKernels.h"
#include "PcmRound.h"
#include "PcmWideKernels.h"

#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// -1 until the environment has been read.
std::atomic<int> s_ssse3Allowed{-1};

// The plain tag of what a lossless copy holds: the source's tag 1 or 3, an extensible
// source's sub-format, and for the tags the reader takes by the classic rules (an extensible
// chunk without its sub-format, a compressed tag over plain samples) what it reads them as:
// 8- and 16-bit PCM, and at 32 and 64 bits IEEE floats (whose values keep the 16-bit scale
// the classic reading gives them; the bytes are the source's).
uint16_t SameTag(const SWavLayout& layout)
{
    switch (layout.encoding) {
    case EWavEncoding::Float32:
    case EWavEncoding::Float64:
    case EWavEncoding::Float32At32767:
    case EWavEncoding::Float64At32767: return kWavFormatFloat;
    case EWavEncoding::ALaw: return kWavFormatALaw;
    case EWavEncoding::MuLaw: return kWavFormatMuLaw;
    default: return kWavFormatPcm;
    }
}

// The room of each channel where one pass gives several: past one channel's samples, a
// little more than a whole number of 4 KiB pages, so that the channels' stores fall in
// different cache sets (at whole pages apart, sixteen streams fight over a few).
size_t PlaneBytes(size_t samples, uint16_t together)
{
    if (together == 1)
        return samples;
    return (samples + 4095) / 4096 * 4096 + 320;
}

// Integers of 5 to 7 bytes: no common reader takes them as they stand, but sox and ffmpeg
// read 64-bit PCM, so a lossless copy holds them left-justified in 8 bytes.
bool IsWidened(const SWavLayout& layout)
{
    return layout.encoding == EWavEncoding::Int40 || layout.encoding == EWavEncoding::Int48 ||
        layout.encoding == EWavEncoding::Int56;
}

#if defined(__SSE2__)
// Two codes exactly as RoundAway(scale * ClampUnit(x)) gives them: minpd and maxpd return
// their second operand for a NaN, which the equality mask then turns into +0.0; the sign
// of v is copied onto 0.5 with two bit operations.
inline __m128i RoundPair(const double* in, __m128d scale)
{
    const __m128d x = _mm_loadu_pd(in);
    __m128d clamped = _mm_max_pd(_mm_min_pd(x, _mm_set1_pd(1.0)), _mm_set1_pd(-1.0));
    clamped = _mm_and_pd(clamped, _mm_cmpeq_pd(x, x));
    const __m128d v = _mm_mul_pd(clamped, scale);
    const __m128d half = _mm_or_pd(_mm_and_pd(v, _mm_set1_pd(-0.0)), _mm_set1_pd(0.5));
    return _mm_cvttpd_epi32(_mm_add_pd(v, half));
}
#endif

// Codes at full scale `scale`, plain, two at a step where the processor allows.
void RoundCodes(int32_t* codes, const double* in, uint32_t count, double scale)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    for (; i + 2 <= count; i += 2)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(codes + i), RoundPair(in + i, _mm_set1_pd(scale)));
#endif
    for (; i < count; ++i)
        codes[i] = PcmRound::RoundAway(scale * PcmRound::ClampUnit(in[i]));
}

// The same with the noise added before rounding, then limited to full scale.
void DitherCodes(int32_t* codes, const double* in, uint32_t count, double scale, uint64_t& noise)
{
    const int limit = int(scale);
    for (uint32_t i = 0; i < count; ++i) {
        const int code = PcmRound::RoundAway(scale * PcmRound::ClampUnit(in[i]) + PcmDither::Tpdf(noise));
        codes[i] = code > limit ? limit : code < -limit ? -limit : code;
    }
}

// Little-endian codes of Bytes bytes. Three-byte codes go as four-byte stores that the next
// one overwrites in part, but the last, which would pass the end.
template <size_t Bytes>
void StoreCodes(uint8_t* out, const int32_t* codes, uint32_t count)
{
    if constexpr (Bytes == 3) {
        for (uint32_t i = 0; i + 1 < count; ++i)
            StoreLittleEndian(out + size_t(i) * 3, uint32_t(codes[i]));
        for (uint32_t i = count > 0 ? count - 1 : 0; i < count; ++i) {
            for (size_t b = 0; b < 3; ++b)
                out[size_t(i) * 3 + b] = uint8_t(codes[i] >> (8 * b));
        }
    } else {
        for (uint32_t i = 0; i < count; ++i)
            StoreLittleEndian(out + size_t(i) * Bytes, uint16_t(codes[i]));
    }
}

// Integer codes of Bytes bytes at full scale `scale`; with noise, dithered and limited.
// A few hundred at a time, so that the codes stay in a small buffer.
template <size_t Bytes>
void EncodeIntegers(uint8_t* out, const double* in, uint32_t count, double scale, uint64_t* noise)
{
    constexpr uint32_t kRun = 512;
    int32_t codes[kRun];
    for (uint32_t at = 0; at < count; at += kRun) {
        const uint32_t n = count - at < kRun ? count - at : kRun;
        if (noise != nullptr)
            DitherCodes(codes, in + at, n, scale, *noise);
        else
            RoundCodes(codes, in + at, n, scale);
        StoreCodes<Bytes>(out + size_t(at) * Bytes, codes, n);
    }
}

// 24-bit PCM or float values of the doubles at x (no dither, or the noise given).
void EncodeWide(uint8_t* out, const double* x, uint32_t count, EPcmOutput output, uint64_t* noise)
{
    if (output == EPcmOutput::Pcm24) {
        EncodeIntegers<3>(out, x, count, 8388607.0, noise);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        StoreLittleEndian(out + size_t(i) * 4, std::bit_cast<uint32_t>(float(x[i])));
}

// Codes of CodeBytes bytes (8-bit, or 16-bit little-endian) to the table's values, stored in
// OutBytes bytes; three-byte values go as StoreCodes's do.
template <size_t CodeBytes, size_t OutBytes>
void LookUpWide(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count, const uint32_t* table)
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = in + size_t(i) * stride;
        const uint32_t value = table[CodeBytes == 1 ? p[0] : uint32_t(p[0] | p[1] << 8)];
        if (OutBytes == 4 || i + 1 < count) {
            StoreLittleEndian(out + size_t(i) * OutBytes, value);
        } else {
            for (size_t b = 0; b < OutBytes; ++b)
                out[size_t(i) * OutBytes + b] = uint8_t(value >> (8 * b));
        }
    }
}

}   // namespace

bool CPcmEncoder::IsSsse3Allowed()
{
    int allowed = s_ssse3Allowed.load();
    if (allowed < 0) {
        const char* text = std::getenv("DUOSPLIT_NO_SSSE3");
        allowed = text == nullptr || *text == '\0' || std::strcmp(text, "0") == 0 ? 1 : 0;
        int unread = -1;
        s_ssse3Allowed.compare_exchange_strong(unread, allowed);   // a call from the tests may have come first
        allowed = s_ssse3Allowed.load();
    }
    return allowed == 1;
}

void CPcmEncoder::AllowSsse3(bool allowed) { s_ssse3Allowed.store(allowed ? 1 : 0); }

bool CPcmEncoder::Prepare(const SWavLayout& layout, EPcmOutput output, bool dither, uint32_t maxFrames)
{
    if (layout.encoding == EWavEncoding::None)
        return false;
    m_layout = layout;
    m_output = output;
    m_tag = output == EPcmOutput::Same  ? SameTag(layout)
        : output == EPcmOutput::Float32 ? kWavFormatFloat
                                        : kWavFormatPcm;
    m_bits = output == EPcmOutput::Pcm16 ? 16
        : output == EPcmOutput::Pcm24    ? 24
        : output == EPcmOutput::Float32  ? 32
        : IsWidened(layout)              ? 64
                                         : layout.bits;
    m_dither = dither && NeedsDither();
    m_noise.clear();
    for (uint16_t k = 0; m_dither && k < layout.channels; ++k)
        m_noise.push_back(PcmDither::Seed(k));
    m_ssse3 = IsSsse3Allowed() && PcmKernels::HasSsse3();
    m_ditherVectors = IsSsse3Allowed() ? PcmKernels::GetDitherVectors() : PcmKernels::EDitherVectors::Scalar;
    m_route = ChooseRoute();
    m_table = layout.encoding == EWavEncoding::ALaw ? PcmDecode::kALaw.data()
        : layout.encoding == EWavEncoding::MuLaw    ? PcmDecode::kMuLaw.data()
                                                    : nullptr;
    m_frames = nullptr;
    m_count = 0;
    m_blockEncoded = false;
    m_plane = PlaneBytes(size_t(maxFrames) * GetSampleBytes(), ChannelsPerPass());
    const size_t outBytes = m_plane * ChannelsPerPass();
    if (m_out.size() < outBytes)
        m_out.resize(outBytes);
    if (m_route == ERoute::WideTable && !PrepareWideTable())
        return false;
    // The buffer of doubles is kept for the next source, which may need it again.
    return m_route != ERoute::Doubles || m_samples.GetCount() >= maxFrames || m_samples.Resize(maxFrames, 0);
}

void CPcmEncoder::SetBlock(const uint8_t* frames, uint32_t count)
{
    m_frames = frames;
    m_count = count;
    m_blockEncoded = false;
}

const uint8_t* CPcmEncoder::EncodeChannel(uint16_t channel)
{
    using namespace PcmKernels;
    uint8_t* out = m_out.data();
    const size_t stride = m_layout.frameStride;
    const uint8_t* in = m_frames + (size_t(channel) * m_layout.bits) / 8;
    if (const uint16_t together = ChannelsPerPass(); together > 1) {
        // Every channel in one pass, channel k in the k-th part of m_out.
        const size_t plane = m_plane;
        if (!m_blockEncoded && together > 2 && m_route == ERoute::Int24)
            Int24EightsToPcm16(out, plane, m_frames, together, m_count, m_ssse3);
        else if (!m_blockEncoded && together > 2)
            Int24FoursToWide(out, plane, m_frames, together, m_count, WideOutput(), m_ssse3,
                             m_ditherVectors != EDitherVectors::Scalar);
        else if (!m_blockEncoded && m_route == ERoute::Unsigned8)
            Unsigned8PairToPcm16(out, out + plane, m_frames, m_count);
        else if (!m_blockEncoded)
            Int24PairToPcm16(out, out + plane, m_frames, m_count, m_ssse3);
        m_blockEncoded = true;
        return out + channel * plane;
    }
    switch (m_route) {
    case ERoute::Copy:
        if (stride == GetSampleBytes())
            return m_frames;   // a mono source's block is its output as it stands
        CopySamples(out, in, GetSampleBytes(), stride, m_count, m_ssse3);
        break;
    case ERoute::Widen: WidenToInt64(out, in, m_layout.bits / 8u, stride, m_count); break;
    case ERoute::Int24To24: Int24ToPcm24(out, in, stride, m_count, m_ssse3); break;
    case ERoute::Int24ToFloat: Int24ToFloat32(out, in, stride, m_count); break;
    case ERoute::Int24Dither: Int24DitherToPcm16(out, in, stride, m_count, m_noise[channel], m_ditherVectors); break;
    case ERoute::Unsigned8: Unsigned8ToPcm16(out, in, stride, m_count); break;
    case ERoute::Int16: Int16ToPcm16(out, in, stride, m_count); break;
    case ERoute::G711: LookUpPcm16(out, in, stride, m_count, m_table); break;
    case ERoute::Int24: Int24ToPcm16(out, in, stride, m_count, m_ssse3); break;
    case ERoute::WideTable:
        if (m_layout.bits == 8 && GetSampleBytes() == 3)
            LookUpWide<1, 3>(out, in, stride, m_count, m_wideTable.data());
        else if (m_layout.bits == 8)
            LookUpWide<1, 4>(out, in, stride, m_count, m_wideTable.data());
        else if (GetSampleBytes() == 3)
            LookUpWide<2, 3>(out, in, stride, m_count, m_wideTable.data());
        else
            LookUpWide<2, 4>(out, in, stride, m_count, m_wideTable.data());
        break;
    case ERoute::Doubles:
        if (!ConvertWavFrames(m_layout, m_frames, m_count, channel, m_samples.GetSamples()) ||
            !EncodeDoubles(out, channel))
            return nullptr;
        break;
    }
    return out;
}

bool CPcmEncoder::EncodeDoubles(uint8_t* out, uint16_t channel)
{
    const double* x = m_samples.GetSamples();
    uint64_t* noise = m_dither ? &m_noise[channel] : nullptr;
    switch (m_output) {
    case EPcmOutput::Pcm16:
        // Without dither, the writer's own conversion: the doubles the loader would hold,
        // saved as the whole-file save saves them.
        if (noise == nullptr)
            return m_samples.ToPCM(out, 0, 0, m_count, 16, 0, 1) == 1;
        EncodeIntegers<2>(out, x, m_count, 32767.0, noise);
        break;
    case EPcmOutput::Pcm24:
    case EPcmOutput::Float32: EncodeWide(out, x, m_count, m_output, noise); break;
    case EPcmOutput::Same: return false;   // the Copy route's
    }
    return true;
}

// Dither only where bits are lost: the output holds fewer than the source's samples.
bool CPcmEncoder::NeedsDither() const
{
    switch (m_layout.encoding) {
    case EWavEncoding::Int24: return m_output == EPcmOutput::Pcm16;
    case EWavEncoding::Int32:
    case EWavEncoding::Int40:
    case EWavEncoding::Int48:
    case EWavEncoding::Int56:
    case EWavEncoding::Int64:
    case EWavEncoding::Float32:
    case EWavEncoding::Float64:
    case EWavEncoding::Float32At32767:
    case EWavEncoding::Float64At32767: return m_output == EPcmOutput::Pcm16 || m_output == EPcmOutput::Pcm24;
    default: return false;
    }
}

// The output of every code of a source of at most 16 bits, through the Doubles route's own
// conversion and encoding, once per encoding and output: then each sample is one look-up.
bool CPcmEncoder::PrepareWideTable()
{
    if (m_wideEncoding == m_layout.encoding && m_wideOutput == m_output)
        return true;
    const uint32_t width = m_layout.bits / 8u;
    const uint32_t codes = 1u << m_layout.bits;
    SWavLayout one = m_layout;   // the codes as the frames of one channel
    one.channels = 1;
    one.frameStride = width;
    std::vector<uint8_t> raw(size_t(codes) * width);
    for (uint32_t code = 0; code < codes; ++code) {
        for (uint32_t k = 0; k < width; ++k)
            raw[size_t(code) * width + k] = uint8_t(code >> (8 * k));
    }
    std::vector<double> x(codes);
    std::vector<uint8_t> values(size_t(codes) * GetSampleBytes() + 1);
    if (!ConvertWavFrames(one, raw.data(), codes, 0, x.data()))
        return false;
    EncodeWide(values.data(), x.data(), codes, m_output, nullptr);
    m_wideTable.resize(codes);
    for (uint32_t code = 0; code < codes; ++code) {
        const uint8_t* p = values.data() + size_t(code) * GetSampleBytes();
        m_wideTable[code] = GetSampleBytes() == 3 ? ReadU24(p) : ReadU32(p);
    }
    m_wideEncoding = m_layout.encoding;
    m_wideOutput = m_output;
    return true;
}

CPcmEncoder::ERoute CPcmEncoder::ChooseRoute() const
{
    const EWavEncoding e = m_layout.encoding;
    const bool narrow =
        e == EWavEncoding::Unsigned8 || e == EWavEncoding::Int16 || e == EWavEncoding::ALaw || e == EWavEncoding::MuLaw;
    if (m_output == EPcmOutput::Same)
        return IsWidened(m_layout) ? ERoute::Widen : ERoute::Copy;
    if ((m_output == EPcmOutput::Pcm24 || m_output == EPcmOutput::Float32) && narrow)
        return ERoute::WideTable;   // never dithered: no bits are lost
    if (e == EWavEncoding::Int24 && m_output == EPcmOutput::Pcm24)
        return ERoute::Int24To24;   // never dithered either
    if (e == EWavEncoding::Int24 && m_output == EPcmOutput::Float32)
        return ERoute::Int24ToFloat;
    if (e == EWavEncoding::Int24 && m_dither && m_ditherVectors != PcmKernels::EDitherVectors::Scalar)
        return ERoute::Int24Dither;   // to 16 bits: the others are not dithered
    if (m_output != EPcmOutput::Pcm16 || m_dither)
        return ERoute::Doubles;
    switch (m_layout.encoding) {
    case EWavEncoding::Unsigned8: return ERoute::Unsigned8;
    case EWavEncoding::Int16: return ERoute::Int16;
    case EWavEncoding::ALaw:
    case EWavEncoding::MuLaw: return ERoute::G711;
    case EWavEncoding::Int24: return ERoute::Int24;
    default: return ERoute::Doubles;
    }
}

// Stereo 8- and 24-bit frames give both channels in one pass to 16 bits, and so do the
// channels of a 24-bit poly take (a multiple of 8 of them to 16 bits, of 4 otherwise) in
// every direct route where the vector routes may go (the scalar routes gain nothing by it).
// Past 64 channels the source may be read in groups of outputs, each of which would pay
// for all channels.
uint16_t CPcmEncoder::ChannelsPerPass() const
{
    const uint16_t channels = m_layout.channels;
    const bool packed = m_layout.frameStride == uint32_t(channels) * m_layout.bits / 8u;
    if (packed && channels == 2 && m_wantedChannels >= 2 && (m_route == ERoute::Unsigned8 || m_route == ERoute::Int24))
        return 2;
    const bool wide = m_route == ERoute::Int24To24 || m_route == ERoute::Int24ToFloat ||
        (m_route == ERoute::Copy && m_layout.bits == 24);
    const bool grouped = (m_route == ERoute::Int24 && channels % 8 == 0) || (wide && channels % 4 == 0);
    const bool most = uint64_t(m_wantedChannels) * 2 >= channels;
    return packed && grouped && most && channels <= 64 && m_ssse3 ? channels : 1;
}

PcmKernels::EWideOutput CPcmEncoder::WideOutput() const
{
    return m_route == ERoute::Int24To24   ? PcmKernels::EWideOutput::Pcm24
        : m_route == ERoute::Int24ToFloat ? PcmKernels::EWideOutput::Float32
                                          : PcmKernels::EWideOutput::Copy;
}
