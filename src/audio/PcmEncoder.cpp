#include "PcmEncoder.h"

#include "PcmDecode.h"
#include "PcmKernels.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// -1 until the environment has been read.
std::atomic<int> s_ssse3Allowed{-1};

}  // namespace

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

void CPcmEncoder::AllowSsse3(bool allowed)
{
    s_ssse3Allowed.store(allowed ? 1 : 0);
}

bool CPcmEncoder::Prepare(const SWavLayout& layout, uint32_t maxFrames)
{
    if (layout.encoding == EWavEncoding::None)
        return false;
    m_layout = layout;
    m_ssse3 = IsSsse3Allowed() && PcmKernels::HasSsse3();
    m_route = ChooseRoute();
    m_table = layout.encoding == EWavEncoding::ALaw    ? PcmDecode::kALaw.data()
              : layout.encoding == EWavEncoding::MuLaw ? PcmDecode::kMuLaw.data()
                                                       : nullptr;
    m_frames = nullptr;
    m_count = 0;
    m_pairEncoded = false;
    const size_t outBytes = size_t(maxFrames) * GetSampleBytes() * (EncodesPairs() ? 2 : 1);
    if (m_out.size() < outBytes)
        m_out.resize(outBytes);
    // The buffer of doubles is kept for the next source, which may need it again.
    return m_route != ERoute::Doubles || m_samples.GetCount() >= maxFrames || m_samples.Resize(maxFrames, 0);
}

void CPcmEncoder::SetBlock(const uint8_t* frames, uint32_t count)
{
    m_frames = frames;
    m_count = count;
    m_pairEncoded = false;
}

const uint8_t* CPcmEncoder::EncodeChannel(uint16_t channel)
{
    using namespace PcmKernels;
    uint8_t* out = m_out.data();
    const size_t stride = m_layout.frameStride;
    const uint8_t* in = m_frames + (size_t(channel) * m_layout.bits) / 8;
    if (EncodesPairs()) {
        // Both channels in one pass, the right one in the second half of m_out.
        uint8_t* right = out + m_out.size() / 2;
        if (!m_pairEncoded && m_route == ERoute::Unsigned8)
            Unsigned8PairToPcm16(out, right, m_frames, m_count);
        else if (!m_pairEncoded)
            Int24PairToPcm16(out, right, m_frames, m_count, m_ssse3);
        m_pairEncoded = true;
        return channel == 0 ? out : right;
    }
    switch (m_route) {
    case ERoute::Unsigned8: Unsigned8ToPcm16(out, in, stride, m_count); break;
    case ERoute::Int16: Int16ToPcm16(out, in, stride, m_count); break;
    case ERoute::G711: LookUpPcm16(out, in, stride, m_count, m_table); break;
    case ERoute::Int24: Int24ToPcm16(out, in, stride, m_count, m_ssse3); break;
    case ERoute::Doubles:
        // The doubles the loader would hold for these frames, written by the writer's own
        // conversion.
        if (!ConvertWavFrames(m_layout, m_frames, m_count, channel, m_samples.GetSamples()) ||
            !m_samples.ToPCM(out, 0, 0, m_count, 16, 0, 1))
            return nullptr;
        break;
    }
    return out;
}

CPcmEncoder::ERoute CPcmEncoder::ChooseRoute() const
{
    switch (m_layout.encoding) {
    case EWavEncoding::Unsigned8: return ERoute::Unsigned8;
    case EWavEncoding::Int16: return ERoute::Int16;
    case EWavEncoding::ALaw:
    case EWavEncoding::MuLaw: return ERoute::G711;
    case EWavEncoding::Int24: return ERoute::Int24;
    default: return ERoute::Doubles;
    }
}

// Stereo 8- and 24-bit frames give both channels in one pass.
bool CPcmEncoder::EncodesPairs() const
{
    return (m_route == ERoute::Unsigned8 || m_route == ERoute::Int24) && m_layout.channels == 2 &&
           m_layout.frameStride == 2u * m_layout.bits / 8u;
}
