#include "WaveSound.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "File.h"
#include "WavFormat.h"
#include "WavBlockReader.h"
#include "WavReader.h"
#include "WavWriter.h"

namespace {

constexpr double kDefaultRate = 44100.0;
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

// The clipped run of a save: which channels, which samples, in which layout. SaveToBuffer
// and SaveToFile check alike.
struct SSaveRun
{
    int firstChannel = 0;
    int channelCount = 0;
    uint32_t start = 0;
    SWavOutputFormat format;
};

}   // namespace

CWaveSound::~CWaveSound() { Clear(); }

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
    return m_channels.SetAt(index, channel) ? index : -1;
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

// The file is read block by block into the channels, through the same reader as the
// extraction job's split: no file image is held, only the channels' doubles.
int CWaveSound::LoadFromFile(const std::string& path)
{
    Clear();
    CWavBlockReader reader;
    if (!reader.Open(path))
        return Fail(reader.GetError(), reader.GetErrno());
    const SWavLayout& layout = reader.GetLayout();
    if (!AddLoadedChannels(layout))
        return 0;
    while (reader.ReadBlock() && reader.GetCount() > 0) {
        const uint64_t done = reader.GetFramesDone() - reader.GetCount();
        for (uint16_t c = 0; c < layout.channels; ++c) {
            if (!reader.ConvertBlock(c, GetChannel(c)->GetSamples() + done))
                return Fail(EWavError::Unsupported);
        }
    }
    if (reader.GetError() != EWavError::None)
        return Fail(reader.GetError(), reader.GetErrno());
    return Succeed();
}

int CWaveSound::AddLoadedChannels(const SWavLayout& layout)
{
    // Every channel holds 8 bytes a frame in a buffer of 32-bit size.
    if (layout.frames > UINT32_MAX / sizeof(double))
        return Fail(EWavError::TooLarge);
    const uint32_t frames = uint32_t(layout.frames);
    for (uint16_t c = 0; c < layout.channels; ++c) {
        CSampleChannel* channel = AddChannel();
        // Every sample is converted right after, so the channel is not zero-filled first.
        if (channel == nullptr || !channel->Resize(frames, 0))
            return Fail(EWavError::NoMemory);
        // With no frames the channel stays empty: a file without one whole frame fails.
        if (frames == 0)
            return Fail(EWavError::NoFrames);
        SampleRate = double(layout.rate);
    }
    return 1;
}

int CWaveSound::LoadFromBuffer(const CByteBuffer* buffer)
{
    if (buffer == nullptr)
        return Fail(EWavError::NotWave);
    Clear();
    CWavMemorySource source(buffer->data, buffer->size);
    const SWavLayout layout = ReadWavLayout(source);
    if (layout.error != EWavError::None)
        return Fail(layout.error);
    if (!AddLoadedChannels(layout))
        return 0;
    const uint8_t* frameData = buffer->data + layout.dataOffset;
    // A RIFX file's samples are turned little-endian in a copy: the buffer is the caller's.
    std::vector<uint8_t> littleEndian;
    if (layout.bigEndian) {
        try {
            littleEndian.assign(frameData, frameData + layout.frames * layout.frameStride);
        } catch (const std::bad_alloc&) {
            return Fail(EWavError::NoMemory);
        }
        ToLittleEndianFrames(layout, littleEndian.data(), layout.frames);
        frameData = littleEndian.data();
    }
    for (uint16_t c = 0; c < layout.channels; ++c) {
        if (!ConvertWavFrames(layout, frameData, uint32_t(layout.frames), c, GetChannel(c)->GetSamples()))
            return Fail(EWavError::Unsupported);
    }
    return Succeed();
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
int CWaveSound::SaveToFile(const std::string& path, int start, int frames, int bits, int rate, int firstChannel,
                           int channelCount, const std::string& icopText, const std::string& icrdText,
                           const std::string& iengText, const std::string& isftText, const std::string& factText) const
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
        WriteFrames(block.data(), run.start + uint32_t(done), n, run.format.bits, run.firstChannel, run.channelCount);
        if (!writer.WriteData(block.data(), uint64_t(n) * blockAlign))
            return 0;
    }
    return writer.Finish();
}

int CWaveSound::SaveToBuffer(CByteBuffer* buffer, int start, int frames, int bits, int rate, int firstChannel,
                             int channelCount, const std::string& icopText, const std::string& icrdText,
                             const std::string& iengText, const std::string& isftText,
                             const std::string& factText) const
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
    WriteFrames(frameData, run.start, uint32_t(run.format.frames), run.format.bits, run.firstChannel, run.channelCount);
    WriteWavTrailer(frameData + sizes.dataSize, texts, sizes);
    return 1;
}

void CWaveSound::WriteFrames(uint8_t* frameData, uint32_t start, uint32_t frames, uint16_t bits, int firstChannel,
                             int channelCount) const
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
