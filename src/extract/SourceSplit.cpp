#include "SourceSplit.h"

#include "WavFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace {

// out[i] = the table's sample for the code of frame i; the common strides are constants so
// that the loop compiles tight.
template <uint32_t CodeBytes, size_t Stride>
void LookUpFixed(uint8_t* out, const uint8_t* in, uint32_t count, const uint16_t* table)
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = in + size_t(i) * Stride;
        const uint32_t code = CodeBytes == 1 ? p[0] : uint32_t(p[0] | p[1] << 8);
        StoreLittleEndian(out + size_t(i) * 2, table[code]);
    }
}

template <uint32_t CodeBytes>
void LookUp(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count, const uint16_t* table)
{
    if (stride == CodeBytes)
        return LookUpFixed<CodeBytes, CodeBytes>(out, in, count, table);
    if (stride == 2 * CodeBytes)
        return LookUpFixed<CodeBytes, 2 * CodeBytes>(out, in, count, table);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = in + size_t(i) * stride;
        const uint32_t code = CodeBytes == 1 ? p[0] : uint32_t(p[0] | p[1] << 8);
        StoreLittleEndian(out + size_t(i) * 2, table[code]);
    }
}

// 16-bit samples that come out as themselves, but for -32768, which becomes -32767: what
// the table of 16-bit codes holds (PrepareCodeTable checks it), without the table.
template <size_t Stride>
void CopyClampedFixed(uint8_t* out, const uint8_t* in, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        int16_t v;
        std::memcpy(&v, in + size_t(i) * Stride, 2);
        v = v < -32767 ? int16_t(-32767) : v;
        std::memcpy(out + size_t(i) * 2, &v, 2);
    }
}

#if defined(__SSE2__)
// Eight samples a step, for mono and stereo. In stereo each 32-bit lane holds the wanted
// sample in its low half (the other channel's beside it), sign-extended and packed back to
// 16 bits exactly; a step reads two bytes past its eight frames, so the last frame goes by
// the plain loop.
uint32_t CopyClampedVector(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count)
{
    const __m128i floor = _mm_set1_epi16(-32767);
    uint32_t i = 0;
    if (stride == 2) {
        for (; i + 8 <= count; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(i) * 2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 2), _mm_max_epi16(v, floor));
        }
    } else if (stride == 4) {
        for (; i + 9 <= count; i += 8) {
            const uint8_t* p = in + size_t(i) * 4;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            const __m128i low = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                                                _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 2), _mm_max_epi16(low, floor));
        }
    }
    return i;
}
#endif

void CopyClamped(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count)
{
#if defined(__SSE2__)
    const uint32_t done = CopyClampedVector(out, in, stride, count);
    out += size_t(done) * 2;
    in += size_t(done) * stride;
    count -= done;
#endif
    switch (stride) {
    case 2: return CopyClampedFixed<2>(out, in, count);
    case 4: return CopyClampedFixed<4>(out, in, count);
    case 6: return CopyClampedFixed<6>(out, in, count);
    case 8: return CopyClampedFixed<8>(out, in, count);
    default:
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* p = in + size_t(i) * stride;
            const int v = int16_t(p[0] | p[1] << 8);
            StoreLittleEndian(out + size_t(i) * 2, uint16_t(v < -32767 ? -32767 : v));
        }
    }
}

// 8-bit unsigned samples by arithmetic: with d = b - 128, 32767 * d / 127 is 258 * d plus
// d / 127, which rounds to one step at |d| >= 64; d = -128 lies past full scale and comes
// out as -127 does. PrepareCodeTable checks this against the table before it is used.
inline int Unsigned8Sample(int b)
{
    const int d = b - 128;
    return 258 * (d < -127 ? -127 : d) + (d >= 64 ? 1 : 0) - (d <= -64 ? 1 : 0);
}

#if defined(__SSE2__)
// Eight 8-bit samples (as 16-bit lanes) to their 16-bit samples, as Unsigned8Sample.
inline __m128i Unsigned8Samples(__m128i b)
{
    const __m128i d = _mm_max_epi16(_mm_sub_epi16(b, _mm_set1_epi16(128)), _mm_set1_epi16(-127));
    const __m128i up = _mm_cmpgt_epi16(d, _mm_set1_epi16(63));      // -1 where d >= 64
    const __m128i down = _mm_cmplt_epi16(d, _mm_set1_epi16(-63));   // -1 where d <= -64
    return _mm_add_epi16(_mm_sub_epi16(_mm_mullo_epi16(d, _mm_set1_epi16(258)), up), down);
}
#endif

// Mono 8-bit frames, sixteen samples a step, the rest one by one.
void Unsigned8MonoToPcm(uint8_t* out, const uint8_t* frames, uint32_t count)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 2), Unsigned8Samples(_mm_unpacklo_epi8(v, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 2 + 16),
                         Unsigned8Samples(_mm_unpackhi_epi8(v, zero)));
    }
#endif
    for (; i < count; ++i)
        StoreLittleEndian(out + size_t(i) * 2, uint16_t(Unsigned8Sample(frames[i])));
}

// Both channels of stereo 8-bit frames in one pass, eight frames a step.
void Unsigned8StereoToPcm(uint8_t* left, uint8_t* right, const uint8_t* frames, uint32_t count)
{
    uint32_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frames + size_t(i) * 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(left + size_t(i) * 2),
                         Unsigned8Samples(_mm_and_si128(v, _mm_set1_epi16(0xFF))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(right + size_t(i) * 2), Unsigned8Samples(_mm_srli_epi16(v, 8)));
    }
#endif
    for (; i < count; ++i) {
        StoreLittleEndian(left + size_t(i) * 2, uint16_t(Unsigned8Sample(frames[size_t(i) * 2])));
        StoreLittleEndian(right + size_t(i) * 2, uint16_t(Unsigned8Sample(frames[size_t(i) * 2 + 1])));
    }
}

// 24-bit samples through the table of their runs of 256 codes.
template <size_t Stride>
void LookUp24Fixed(uint8_t* out, const uint8_t* in, uint32_t count, const uint32_t* table)
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = in + size_t(i) * Stride;
        const uint32_t run = table[p[1] | p[2] << 8];
        StoreLittleEndian(out + size_t(i) * 2, uint16_t(run + (p[0] >= run >> 16 ? 1 : 0)));
    }
}

void LookUp24(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count, const uint32_t* table)
{
    switch (stride) {
    case 3: return LookUp24Fixed<3>(out, in, count, table);
    case 6: return LookUp24Fixed<6>(out, in, count, table);
    default:
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* p = in + size_t(i) * stride;
            const uint32_t run = table[p[1] | p[2] << 8];
            StoreLittleEndian(out + size_t(i) * 2, uint16_t(run + (p[0] >= run >> 16 ? 1 : 0)));
        }
    }
}

// The output samples of `count` codes of codeBytes bytes each (code(i) gives the i-th),
// through the conversions themselves: the reader's to the loader's doubles, the writer's
// to 16 bits. A few thousand at a time, so that its buffers stay small.
template <class Code>
bool ConvertCodes(const SWavLayout& layout, uint32_t codeBytes, size_t count, Code code, uint16_t* out)
{
    constexpr size_t kChunk = 4096;
    SWavLayout one = layout;   // the codes as the frames of one channel
    one.channels = 1;
    one.frameStride = codeBytes;
    uint8_t raw[kChunk * 3];
    uint8_t pcm[kChunk * 2];
    CSampleChannel samples;
    if (!samples.Resize(kChunk, 0))
        return false;
    for (size_t at = 0; at < count; at += kChunk) {
        const uint32_t n = uint32_t(std::min(kChunk, count - at));
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t c = code(at + i);
            for (uint32_t k = 0; k < codeBytes; ++k)
                raw[i * codeBytes + k] = uint8_t(c >> (8 * k));
        }
        if (!ConvertWavFrames(one, raw, n, 0, samples.GetSamples()) || !samples.ToPCM(pcm, 0, 0, n, 16, 0, 1))
            return false;
        for (uint32_t i = 0; i < n; ++i)
            out[at + i] = uint16_t(pcm[i * 2] | pcm[i * 2 + 1] << 8);
    }
    return true;
}

bool Convert24(const SWavLayout& layout, const std::vector<uint32_t>& codes, std::vector<uint16_t>& out)
{
    out.resize(codes.size());
    return ConvertCodes(layout, 3, codes.size(), [&](size_t i) { return codes[i]; }, out.data());
}

// A 24-bit code c = 256 r + b (r its top 16 bits, signed; b its low byte) stands for
// c * 32767 / 8388607 on the 16-bit scale, which is r + D / 8388607 with D = 32767 b - 255 r.
// No code lies halfway between two samples (8388607 shares no factor with 2 * 32767), so
// its sample is the nearest: r, plus one for each of D >= 4194304 and D >= 12582911, less
// one for D <= -4194304. CSourceSplit checks this against the conversions before using it.
inline int Int24Sample(int r, int b)
{
    const int d = 32767 * b - 255 * r;
    return r + (d >= 4194304) + (d >= 12582911) - (d <= -4194304);
}

inline int Int24Sample(const uint8_t* p) { return Int24Sample(int16_t(p[1] | p[2] << 8), p[0]); }

void Int24ToPcm(uint8_t* out, const uint8_t* in, size_t stride, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        StoreLittleEndian(out + size_t(i) * 2, uint16_t(Int24Sample(in + size_t(i) * stride)));
}

#if defined(__x86_64__)
bool HasByteShuffles()
{
    static const bool s_has = __builtin_cpu_supports("ssse3");
    return s_has;
}

// Int24Sample for four codes at once: each 32-bit lane holds a code's low byte in its low
// half and its top 16 bits in its high half, so one multiply-add gives every D.
__attribute__((target("ssse3"))) inline __m128i Int24Samples(__m128i lanes)
{
    const __m128i d = _mm_madd_epi16(lanes, _mm_setr_epi16(32767, -255, 32767, -255, 32767, -255, 32767, -255));
    __m128i sample = _mm_srai_epi32(lanes, 16);
    sample = _mm_sub_epi32(sample, _mm_cmpgt_epi32(d, _mm_set1_epi32(4194303)));
    sample = _mm_sub_epi32(sample, _mm_cmpgt_epi32(d, _mm_set1_epi32(12582910)));
    return _mm_add_epi32(sample, _mm_cmplt_epi32(d, _mm_set1_epi32(-4194303)));
}

// Mono frames, eight a step; a step reads 4 bytes past its 24, so the last frames are left
// to the plain loop. Returns the frames done.
__attribute__((target("ssse3"))) uint32_t Int24MonoVector(uint8_t* out, const uint8_t* in, uint32_t count)
{
    const __m128i order = _mm_setr_epi8(0, -1, 1, 2, 3, -1, 4, 5, 6, -1, 7, 8, 9, -1, 10, 11);
    uint32_t i = 0;
    for (; size_t(i) * 3 + 28 <= size_t(count) * 3; i += 8) {
        const uint8_t* p = in + size_t(i) * 3;
        const __m128i a = Int24Samples(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), order));
        const __m128i b =
            Int24Samples(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), order));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 2), _mm_packs_epi32(a, b));
    }
    return i;
}

// Stereo frames, both channels in one pass, eight frames a step: each shuffle takes two
// frames' left samples, then their right ones. A step reads 4 bytes past its 48.
__attribute__((target("ssse3"))) uint32_t Int24StereoVector(uint8_t* left, uint8_t* right, const uint8_t* in,
                                                            uint32_t count)
{
    const __m128i order = _mm_setr_epi8(0, -1, 1, 2, 6, -1, 7, 8, 3, -1, 4, 5, 9, -1, 10, 11);
    uint32_t i = 0;
    for (; size_t(i) * 6 + 52 <= size_t(count) * 6; i += 8) {
        const uint8_t* p = in + size_t(i) * 6;
        __m128i pairs[4];
        for (int j = 0; j < 4; ++j)
            pairs[j] = Int24Samples(
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12 * j)), order));
        const __m128i l01 = _mm_unpacklo_epi64(pairs[0], pairs[1]), l23 = _mm_unpacklo_epi64(pairs[2], pairs[3]);
        const __m128i r01 = _mm_unpackhi_epi64(pairs[0], pairs[1]), r23 = _mm_unpackhi_epi64(pairs[2], pairs[3]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(left + size_t(i) * 2), _mm_packs_epi32(l01, l23));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(right + size_t(i) * 2), _mm_packs_epi32(r01, r23));
    }
    return i;
}
#else
bool HasByteShuffles() { return false; }
uint32_t Int24MonoVector(uint8_t*, const uint8_t*, uint32_t) { return 0; }
uint32_t Int24StereoVector(uint8_t*, uint8_t*, const uint8_t*, uint32_t) { return 0; }
#endif

}  // namespace

bool CSourceSplit::Run(CWavBlockReader& source, std::vector<SSplitOutput>& outputs, const SWavInfoTexts& texts)
{
    const uint32_t blockFrames = source.GetBlockFrames();
    if (!PrepareCodeTable(source.GetLayout()) || !PrepareInt24(source.GetLayout()))
        return false;
    // Room for one channel's block, or two where both come from one pass.
    const size_t pcmBytes = size_t(blockFrames) * 2 * (EncodesPairs(source.GetLayout()) ? 2 : 1);
    if (m_pcm.size() < pcmBytes)
        m_pcm.resize(pcmBytes);
    // Only the encodings without a shortcut go through doubles.
    const bool shortcut =
        m_codeBytes > 0 || m_int24Arithmetic || (m_int24 && source.GetLayout().encoding == EWavEncoding::Int24);
    if (!shortcut && m_samples.GetCount() < blockFrames && !m_samples.Resize(blockFrames, 0))
        return false;

    // Completed files wait under their temporary names until the whole source is read.
    std::vector<CWavWriter> writers(outputs.size());
    for (size_t first = 0; first < outputs.size(); first += kMaxOpenOutputs) {
        const size_t count = std::min(kMaxOpenOutputs, outputs.size() - first);
        source.Rewind();
        if (!SplitGroup(source, outputs, first, count, texts, writers))
            return false;   // the writers' destructors remove every temporary file
    }
    for (size_t k = 0; k < outputs.size(); ++k) {
        outputs[k].saved = writers[k].IsCompleted() && writers[k].Commit();
        outputs[k].error = outputs[k].saved ? 0 : writers[k].GetErrno();
    }
    return true;
}

bool CSourceSplit::SplitGroup(CWavBlockReader& source, std::vector<SSplitOutput>& outputs, size_t first,
                              size_t count, const SWavInfoTexts& texts, std::vector<CWavWriter>& writers)
{
    const SWavLayout& layout = source.GetLayout();
    SWavOutputFormat format;
    format.rate = layout.rate;
    format.frames = layout.frames;
    for (size_t k = first; k < first + count; ++k) {
        outputs[k].wanted = outputs[k].wanted && (!onOpen || onOpen(k));
        // An output that cannot be opened stays closed: it fails, the others go on.
        if (!outputs[k].wanted)
            continue;
        if (!writers[k].Open(outputs[k].path, format, texts, classicLimit))
            outputs[k].error = writers[k].GetErrno();
    }
    while (source.ReadBlock() && source.GetCount() > 0) {
        const uint32_t n = source.GetCount();
        m_pairEncoded = false;
        for (size_t k = first; k < first + count; ++k) {
            CWavWriter& writer = writers[k];
            if (!writer.IsOpen())
                continue;
            const uint8_t* pcm = EncodeChannel(source, uint16_t(k));
            const bool written = pcm != nullptr && writer.WriteData(pcm, uint64_t(n) * 2);
            if (!written)
                writer.Discard();   // this output fails (a full disk), the others go on
        }
        if (onBlock) {
            // A source read once per group of outputs counts each reading as its share.
            const size_t groups = (outputs.size() + kMaxOpenOutputs - 1) / kMaxOpenOutputs;
            const uint64_t end = layout.dataOffset + layout.frames * layout.frameStride;
            const uint64_t done = source.GetBytesDone();
            onBlock(groups == 1 ? done : (first / kMaxOpenOutputs * end + done) / groups);
        }
    }
    if (source.GetError() != EWavError::None)
        return false;
    for (size_t k = first; k < first + count; ++k) {
        if (writers[k].IsOpen() && !writers[k].Complete())
            outputs[k].error = writers[k].GetErrno();
    }
    return true;
}

// A table is exact by construction: each code goes through the reader's conversion to the
// double the loader would hold, then through the writer's conversion to 16 bits.
bool CSourceSplit::PrepareCodeTable(const SWavLayout& layout)
{
    const bool small = layout.encoding == EWavEncoding::Unsigned8 || layout.encoding == EWavEncoding::Int16 ||
                       layout.encoding == EWavEncoding::ALaw || layout.encoding == EWavEncoding::MuLaw;
    m_codeBytes = small ? layout.bits / 8u : 0;
    if (!small || m_tableEncoding == layout.encoding)
        return true;
    const uint32_t codes = 1u << layout.bits;
    m_codeTable.resize(codes);
    if (!ConvertCodes(layout, m_codeBytes, codes, [](size_t i) { return uint32_t(i); }, m_codeTable.data()))
        return false;
    m_clampedCopy = layout.encoding == EWavEncoding::Int16 && std::endian::native == std::endian::little;
    for (uint32_t code = 0; code < codes; ++code)
        m_clampedCopy = m_clampedCopy && m_codeTable[code] == (code == 0x8000 ? 0x8001 : code);
    m_unsigned8Arithmetic = layout.encoding == EWavEncoding::Unsigned8;
    for (uint32_t code = 0; code < codes && m_unsigned8Arithmetic; ++code)
        m_unsigned8Arithmetic = m_codeTable[code] == uint16_t(Unsigned8Sample(int(code)));
    m_tableEncoding = layout.encoding;
    return true;
}

const uint8_t* CSourceSplit::EncodeChannel(const CWavBlockReader& source, uint16_t channel)
{
    const SWavLayout& layout = source.GetLayout();
    const uint32_t n = source.GetCount();
    const uint8_t* frames = source.GetBlockData();
    uint8_t* out = m_pcm.data();
    if (m_int24Arithmetic && layout.encoding == EWavEncoding::Int24 && layout.frameStride == 3) {
        const uint32_t done = Int24MonoVector(out, frames, n);
        Int24ToPcm(out + size_t(done) * 2, frames + size_t(done) * 3, 3, n - done);
        return out;
    }
    // Both channels in one pass, the right one in the second half of m_pcm.
    if (EncodesPairs(layout)) {
        uint8_t* right = out + m_pcm.size() / 2;
        if (!m_pairEncoded && layout.encoding == EWavEncoding::Unsigned8) {
            Unsigned8StereoToPcm(out, right, frames, n);
        } else if (!m_pairEncoded) {
            const uint32_t done = Int24StereoVector(out, right, frames, n);
            Int24ToPcm(out + size_t(done) * 2, frames + size_t(done) * 6, 6, n - done);
            Int24ToPcm(right + size_t(done) * 2, frames + size_t(done) * 6 + 3, 6, n - done);
        }
        m_pairEncoded = true;
        return channel == 0 ? out : right;
    }
    if (m_int24 && layout.encoding == EWavEncoding::Int24) {
        LookUp24(out, frames + size_t(channel) * 3, layout.frameStride, n, m_int24Table.data());
        return out;
    }
    if (m_codeBytes == 0) {
        // The doubles the loader would hold for these frames, written by the writer's own
        // conversion.
        const bool converted = source.ConvertBlock(channel, m_samples.GetSamples()) &&
                               m_samples.ToPCM(out, 0, 0, n, 16, 0, 1);
        return converted ? out : nullptr;
    }
    const uint8_t* in = frames + (size_t(channel) * layout.bits) / 8;
    if (m_unsigned8Arithmetic && layout.encoding == EWavEncoding::Unsigned8 && layout.frameStride == 1)
        Unsigned8MonoToPcm(out, frames, n);
    else if (m_clampedCopy && layout.encoding == EWavEncoding::Int16)
        CopyClamped(out, in, layout.frameStride, n);
    else if (m_codeBytes == 1)
        LookUp<1>(out, in, layout.frameStride, n, m_codeTable.data());
    else
        LookUp<2>(out, in, layout.frameStride, n, m_codeTable.data());
    return out;
}

// Stereo frames that go by arithmetic, 24-bit and 8-bit, give both channels in one pass.
bool CSourceSplit::EncodesPairs(const SWavLayout& layout) const
{
    return (m_int24Arithmetic && layout.encoding == EWavEncoding::Int24 && layout.frameStride == 6) ||
           (m_unsigned8Arithmetic && layout.encoding == EWavEncoding::Unsigned8 && layout.frameStride == 2);
}

// Mono and stereo 24-bit frames go by arithmetic, eight at a time, where the processor has
// the byte shuffles for it; other layouts, and other processors, by the table of runs.
bool CSourceSplit::PrepareInt24(const SWavLayout& layout)
{
    m_int24Arithmetic = false;
    if (layout.encoding != EWavEncoding::Int24)
        return true;
    if (HasByteShuffles() && (layout.frameStride == 3 || layout.frameStride == 6)) {
        if (!m_int24Checked) {
            m_int24Checked = true;
            m_int24ArithmeticExact = CheckInt24Arithmetic(layout);
        }
        m_int24Arithmetic = m_int24ArithmeticExact;
        if (m_int24Arithmetic)
            return true;
    }
    return PrepareInt24Table(layout);
}

// Int24Sample against the conversions: each run of 256 codes at both ends and, where the
// arithmetic's sample rises in it, on both sides of the rise. Neither ever falls as the
// code rises, so agreeing there they agree on every code.
bool CSourceSplit::CheckInt24Arithmetic(const SWavLayout& layout)
{
    constexpr uint32_t kRuns = 65536;
    constexpr uint32_t kRunsAtOnce = 1024;
    std::vector<uint32_t> codes;
    std::vector<uint16_t> wanted, samples;
    for (uint32_t run = 0; run < kRuns; ++run) {
        const int r = int16_t(run);
        const int first = Int24Sample(r, 0);
        const int last = Int24Sample(r, 255);
        // The first low byte whose D reaches the next value at which the sample rises.
        const int d0 = -255 * r;
        int next = -4194303;
        while (next <= d0)
            next += 8388607;
        const int rise = std::min((next - d0 + 32766) / 32767, 255);
        const bool rises = Int24Sample(r, rise) != first;
        if (last - first != (rises ? 1 : 0) || Int24Sample(r, rise - 1) != first)
            return false;
        for (int b : {0, 255, rise - 1, rise}) {
            codes.push_back(run << 8 | uint32_t(b));
            wanted.push_back(uint16_t(Int24Sample(r, b)));
        }
        if ((run + 1) % kRunsAtOnce == 0) {
            if (!Convert24(layout, codes, samples) || samples != wanted)
                return false;
            codes.clear();
            wanted.clear();
        }
    }
    return true;
}

// A 24-bit code's sample never falls as the code rises, and rises by at most one over a run
// of 256 codes that share their top 16 bits (32767/8388607 of a step per code). So each run
// is its first code's sample, plus one from some low byte on: both are found through the
// conversions, the low byte by halving, and the rise of at most one is checked. A layout
// where it does not hold keeps the conversions for every sample.
bool CSourceSplit::PrepareInt24Table(const SWavLayout& layout)
{
    if (layout.encoding != EWavEncoding::Int24 || m_int24)
        return true;
    constexpr uint32_t kRuns = 65536;
    std::vector<uint32_t> codes(kRuns);
    std::vector<uint16_t> first, last;
    for (uint32_t run = 0; run < kRuns; ++run)
        codes[run] = run << 8;
    if (!Convert24(layout, codes, first))
        return false;
    for (uint32_t run = 0; run < kRuns; ++run)
        codes[run] = run << 8 | 255;
    if (!Convert24(layout, codes, last))
        return false;
    // below[run]: a low byte whose sample is the first one; above[run]: one whose sample is
    // one more (256 when none is).
    std::vector<uint32_t> below(kRuns, 0), above(kRuns, 256);
    for (uint32_t run = 0; run < kRuns; ++run) {
        const int rise = int16_t(last[run]) - int16_t(first[run]);
        if (rise < 0 || rise > 1)
            return true;
        if (rise == 1)
            above[run] = 255;
    }
    std::vector<uint16_t> middle;
    for (int step = 0; step < 8; ++step) {
        for (uint32_t run = 0; run < kRuns; ++run)
            codes[run] = run << 8 | (below[run] + above[run]) / 2;
        if (!Convert24(layout, codes, middle))
            return false;
        for (uint32_t run = 0; run < kRuns; ++run) {
            if (above[run] == 256)
                continue;
            if (middle[run] != first[run] && middle[run] != last[run])
                return true;
            (middle[run] == first[run] ? below[run] : above[run]) = (below[run] + above[run]) / 2;
        }
    }
    m_int24Table.resize(kRuns);
    for (uint32_t run = 0; run < kRuns; ++run)
        m_int24Table[run] = first[run] | above[run] << 16;
    m_int24 = true;
    return true;
}
