#include "WaveSound.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "WavWriter.h"

namespace {

constexpr double kDefaultRate = 44100.0;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
bool HasTag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

bool IsSupportedBits(uint32_t bits) { return bits == 8 || bits == 16 || bits == 32 || bits == 64; }

// Clips a run of channels to the sound's: the first index into 0 to channels-1, the count to
// what remains from there. Reading and saving clip alike.
void ClipChannelRun(int channels, int& first, int& count)
{
    if (first < 0)
        first = 0;
    if (first >= channels - 1)
        first = channels - 1;
    if (count >= channels - first)
        count = channels - first;
}

// True when bytes [offset, offset + count) lie inside the buffer; 64-bit so that no header
// value can wrap the sum.
bool Fits(const CByteBuffer& buffer, uint64_t offset, uint64_t count)
{
    return offset <= buffer.size && count <= buffer.size - offset;
}

// Audio editors write float WAVs at full scale +-1.0, marked by format tag 3 or by the
// extensible tag with a float sub-format GUID (its first two bytes 3, 0). Read with the
// integer scale such a file would come out near silent, so it gets its own reading.
bool IsFloatFormat(const uint8_t* p, uint32_t fmtSize, uint32_t bits)
{
    if (bits != 32 && bits != 64)
        return false;
    const uint16_t tag = ReadU16(p + 20);
    if (tag == kFormatFloat)
        return true;
    return tag == kFormatExtensible && fmtSize >= 40 && p[44] == 3 && p[45] == 0;
}

// The clipped run of a save: which channels, which samples, in which layout. Reading
// and saving clip alike; SaveToBuffer and SaveToFile check alike.
struct SSaveRun
{
    int firstChannel = 0;
    int channelCount = 0;
    uint32_t start = 0;
    SWavOutputFormat format;
};

}  // namespace

CWaveSound::~CWaveSound()
{
    Clear();
}

void CWaveSound::Clear()
{
    for (int i = m_channels.GetCount() - 1; i >= 0; --i)
        delete static_cast<CSampleChannel*>(m_channels.GetAt(i));
    m_channels.Free();
    SampleRate = kDefaultRate;
}

CSampleChannel* CWaveSound::AddChannel()
{
    auto* channel = new CSampleChannel;
    if (AppendChannel(channel) < 0) {
        delete channel;
        return nullptr;
    }
    return channel;
}

int CWaveSound::AppendChannel(CSampleChannel* channel)
{
    if (channel == nullptr)
        return -1;
    const int index = m_channels.AppendSlots(1);
    if (index < 0)
        return -1;
    m_channels.SetAt(index, channel);
    return index;
}

CSampleChannel* CWaveSound::GetChannel(int index) const
{
    return static_cast<CSampleChannel*>(m_channels.GetAt(index));
}

uint32_t CWaveSound::GetLongestLength(int first, int count) const
{
    const int channels = GetChannelCount();
    if (count < 1 || channels == 0)
        return 0;
    ClipChannelRun(channels, first, count);
    uint32_t longest = 0;
    for (int i = first; i < first + count; ++i) {
        const CSampleChannel* channel = GetChannel(i);
        if (channel != nullptr && channel->GetCount() > longest)
            longest = channel->GetCount();
    }
    return longest;
}

int CWaveSound::LoadFromFile(const std::string& path)
{
    CByteBuffer image;  // released on return, before the caller goes on with the channels
    if (!image.ReadFile(path))
        return 0;
    return LoadFromBuffer(&image);
}

int CWaveSound::LoadFromBuffer(const CByteBuffer* buffer)
{
    if (buffer == nullptr)
        return 0;
    Clear();
    const uint8_t* p = buffer->data;
    // The tags and the format fields read below end at byte 36.
    if (!Fits(*buffer, 0, 36) || !HasTag(p, "RIFF") || !HasTag(p + 8, "WAVE") || !HasTag(p + 12, "fmt "))
        return 0;
    const uint32_t fmtSize = ReadU32(p + 16);
    const uint16_t channels = ReadU16(p + 22);
    const uint32_t rate = ReadU32(p + 24);
    const uint16_t blockAlign = ReadU16(p + 32);
    const uint16_t bits = ReadU16(p + 34);
    // No other chunk is skipped: "data" must follow the format chunk directly.
    const uint64_t dataTag = 20 + uint64_t(fmtSize);
    if (!Fits(*buffer, dataTag, 8) || !HasTag(p + dataTag, "data") || blockAlign == 0)
        return 0;
    const uint32_t frames = ReadU32(p + dataTag + 4) / blockAlign;  // a partial frame is ignored
    if (channels == 0)
        return 1;
    // Everything is checked before any channel is sized, so a header that claims more
    // frames than the buffer holds fails at once instead of allocating first.
    const uint64_t frameBytes = (uint64_t(channels) * bits) / 8;
    if (!IsSupportedBits(bits) || !Fits(*buffer, dataTag + 8, uint64_t(frames) * frameBytes))
        return 0;
    const bool isFloat = IsFloatFormat(p, fmtSize, bits);
    const uint8_t* frameData = p + dataTag + 8;
    for (uint16_t c = 0; c < channels; ++c) {
        CSampleChannel* channel = AddChannel();
        // Every sample is converted right after, so the channel is not zero-filled first;
        // with no frames the channel stays empty and the conversion fails.
        if (channel == nullptr || !channel->Resize(frames, 0))
            return 0;
        SampleRate = double(rate);
        const int converted = isFloat ? channel->FromFloatPCM(frameData, 0, 0, frames, bits, c, channels)
                                      : channel->FromPCM(frameData, 0, 0, frames, bits, c, channels);
        if (!converted)
            return 0;
    }
    return 1;
}

// start and frames compare as unsigned values: a negative start fails, a negative frame
// count asks for everything that remains. False when the save must fail.
static bool ClipSaveRun(const CWaveSound& sound, int start, int frames, int bits, int rate, int firstChannel,
                        int channelCount, SSaveRun& run)
{
    if (channelCount < 1)
        return false;
    ClipChannelRun(sound.GetChannelCount(), firstChannel, channelCount);
    const uint16_t sampleBits = uint16_t(bits);
    if (!IsSupportedBits(sampleBits) || channelCount > UINT16_MAX)
        return false;
    const uint32_t longest = sound.GetLongestLength(firstChannel, channelCount);
    const uint32_t first = uint32_t(start);
    uint32_t count = uint32_t(frames);
    if (longest == 0 || count == 0 || first >= longest)
        return false;
    if (count >= longest - first)
        count = longest - first;
    run.firstChannel = firstChannel;
    run.channelCount = channelCount;
    run.start = first;
    run.format.channels = uint16_t(channelCount);
    run.format.bits = sampleBits;
    run.format.rate = uint32_t(rate);
    run.format.frames = count;
    return true;
}

// The file is written block by block through the same writer as the extraction job's
// outputs, under a temporary name until it is complete.
int CWaveSound::SaveToFile(const std::string& path, int start, int frames, int bits, int rate,
                           int firstChannel, int channelCount, const std::string& icopText,
                           const std::string& icrdText, const std::string& iengText,
                           const std::string& isftText, const std::string& factText) const
{
    SSaveRun run;
    if (!ClipSaveRun(*this, start, frames, bits, rate, firstChannel, channelCount, run))
        return 0;
    CWavWriter writer;
    if (!writer.Open(path, run.format, {icopText, icrdText, iengText, isftText, factText}))
        return 0;
    constexpr uint32_t kBlockFrames = 65536;
    const uint32_t blockAlign = run.format.BlockAlign();
    std::vector<uint8_t> block(size_t(std::min<uint64_t>(run.format.frames, kBlockFrames)) * blockAlign);
    for (uint64_t done = 0; done < run.format.frames; done += kBlockFrames) {
        const uint32_t n = uint32_t(std::min<uint64_t>(run.format.frames - done, kBlockFrames));
        WriteFrames(block.data(), run.start + uint32_t(done), n, run.format.bits, run.firstChannel,
                    run.channelCount);
        if (!writer.WriteData(block.data(), uint64_t(n) * blockAlign))
            return 0;
    }
    return writer.Finish();
}

int CWaveSound::SaveToBuffer(CByteBuffer* buffer, int start, int frames, int bits, int rate,
                             int firstChannel, int channelCount, const std::string& icopText,
                             const std::string& icrdText, const std::string& iengText,
                             const std::string& isftText, const std::string& factText) const
{
    SSaveRun run;
    if (buffer == nullptr || !ClipSaveRun(*this, start, frames, bits, rate, firstChannel, channelCount, run))
        return 0;
    const SWavInfoTexts texts{icopText, icrdText, iengText, isftText, factText};
    const SWavOutputSizes sizes = GetWavOutputSizes(run.format, texts);
    // The buffer's size is a 32-bit count: an image it cannot hold is refused.
    if (sizes.rf64 || sizes.FileSize() > UINT32_MAX || !buffer->SetSize(uint32_t(sizes.FileSize())))
        return 0;
    uint8_t* out = buffer->data;
    WriteWavHeader(out, run.format, sizes);
    uint8_t* frameData = out + sizes.headerSize;
    WriteFrames(frameData, run.start, uint32_t(run.format.frames), run.format.bits, run.firstChannel,
                run.channelCount);
    WriteWavTrailer(frameData + sizes.dataSize, texts, sizes);
    return 1;
}

void CWaveSound::WriteFrames(uint8_t* frameData, uint32_t start, uint32_t frames, uint16_t bits,
                             int firstChannel, int channelCount) const
{
    // The channels overwrite every data byte they cover; zeros are written first only when
    // some channel ends before the run does (its remaining positions stay zero).
    bool covered = true;
    for (int i = 0; i < channelCount; ++i) {
        const CSampleChannel* channel = GetChannel(firstChannel + i);
        covered = covered && channel != nullptr && channel->GetCount() >= uint64_t(start) + frames;
    }
    if (!covered)
        std::memset(frameData, 0, size_t(frames) * ((uint32_t(channelCount) * bits) / 8));
    for (int i = 0; i < channelCount; ++i) {
        if (const CSampleChannel* channel = GetChannel(firstChannel + i))
            channel->ToPCM(frameData, start, 0, frames, bits, uint16_t(i), uint16_t(channelCount));
    }
}
