#include "WaveSound.h"

#include <cerrno>
#include <cstring>

#include "File.h"
#include "WavFormat.h"
#include "WavReader.h"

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

// INFO sub-chunks in the order they are written.
struct SInfoText
{
    const char* id;
    const std::string* text;
};

uint64_t PaddedTextSize(const std::string& text) { return (uint64_t(text.size()) + 3) & ~uint64_t(3); }

uint64_t SubChunkSize(const std::string& text) { return text.empty() ? 0 : 8 + PaddedTextSize(text); }

// Writes the sub-chunk of a non-empty text at p, its padding zeros included; returns the
// byte after it.
uint8_t* WriteSubChunk(uint8_t* p, const SInfoText& info)
{
    const std::string& text = *info.text;
    if (text.empty())
        return p;
    const uint32_t padded = uint32_t(PaddedTextSize(text));
    WriteTag(p, info.id);
    WriteU32(p + 4, padded);
    std::memcpy(p + 8, text.data(), text.size());
    std::memset(p + 8 + text.size(), 0, padded - text.size());
    return p + 8 + padded;
}

// The canonical 44-byte header: format chunk of 16 bytes, tag 1 (PCM) for every bits value.
void WriteHeader(uint8_t* out, uint32_t riffSize, uint16_t channels, uint32_t rate, uint32_t blockAlign,
                 uint16_t bits, uint32_t dataSize)
{
    WriteTag(out, "RIFF");
    WriteU32(out + kRiffSizeAt, riffSize);
    WriteTag(out + kWaveTagAt, "WAVE");
    WriteTag(out + kFirstChunkAt, "fmt ");
    WriteU32(out + kFmtSizeAt, kCanonicalFmtSize);
    uint8_t* format = out + kFmtBodyAt;
    WriteU16(format + kFmtTag, kWavFormatPcm);
    WriteU16(format + kFmtChannels, channels);
    WriteU32(format + kFmtRate, rate);
    WriteU32(format + kFmtByteRate, blockAlign * rate);
    WriteU16(format + kFmtBlockAlign, blockAlign);
    WriteU16(format + kFmtBits, bits);
    WriteTag(out + kCanonicalDataTagAt, "data");
    WriteU32(out + kCanonicalDataSizeAt, dataSize);
}

// "LIST", its size, "INFO", then the sub-chunks of the non-empty texts; the list is
// written even when every text is empty.
void WriteInfoList(uint8_t* out, uint32_t listSize, const SInfoText (&infos)[5])
{
    WriteTag(out, "LIST");
    WriteU32(out + 4, listSize);
    WriteTag(out + 8, "INFO");
    uint8_t* next = out + 12;
    for (const SInfoText& info : infos)
        next = WriteSubChunk(next, info);
}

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

int CWaveSound::LoadFromFile(const std::string& path)
{
    CFile file;
    if (!file.OpenRead(path))
        return Fail(EWavError::OpenFailed, errno);
    const uint64_t length = file.GetLength();
    // The whole-file loader holds a file image of 32-bit size. A bigger file is refused
    // before anything is read; its header tells whether it would have been a WAV at all.
    if (length > UINT32_MAX) {
        CWavFileSource source(file);
        const SWavLayout layout = ReadWavLayout(source);
        if (layout.error == EWavError::ReadFailed)
            return Fail(layout.error, errno);
        return Fail(layout.error != EWavError::None ? layout.error : EWavError::TooLarge);
    }
    CByteBuffer image;  // released on return, before the caller goes on with the channels
    if (!image.SetSize(uint32_t(length)))
        return Fail(EWavError::NoMemory);
    errno = 0;
    if (!file.ReadAll(image.data, length)) {
        const int error = errno;
        return Fail(EWavError::ReadFailed, error != 0 ? error : EIO);  // no error: the file shrank
    }
    file.Close();
    return LoadFromBuffer(&image);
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
    // Every channel holds 8 bytes a frame in a buffer of 32-bit size.
    if (layout.frames > UINT32_MAX / sizeof(double))
        return Fail(EWavError::TooLarge);
    const uint32_t frames = uint32_t(layout.frames);
    const uint8_t* frameData = buffer->data + layout.dataOffset;
    for (uint16_t c = 0; c < layout.channels; ++c) {
        CSampleChannel* channel = AddChannel();
        // Every sample is converted right after, so the channel is not zero-filled first.
        if (channel == nullptr || !channel->Resize(frames, 0))
            return Fail(EWavError::NoMemory);
        // With no frames the channel stays empty: a file without one whole frame fails.
        if (frames == 0)
            return Fail(EWavError::NoFrames);
        SampleRate = double(layout.rate);
        if (!ConvertWavFrames(layout, frameData, frames, c, channel->GetSamples()))
            return Fail(EWavError::Unsupported);
    }
    return Succeed();
}

int CWaveSound::SaveToFile(const std::string& path, int start, int frames, int bits, int rate,
                           int firstChannel, int channelCount, const std::string& icopText,
                           const std::string& icrdText, const std::string& iengText,
                           const std::string& isftText, const std::string& factText) const
{
    CByteBuffer image;
    if (!SaveToBuffer(&image, start, frames, bits, rate, firstChannel, channelCount, icopText, icrdText,
                      iengText, isftText, factText))
        return 0;
    return image.WriteFile(path);
}

int CWaveSound::SaveToBuffer(CByteBuffer* buffer, int start, int frames, int bits, int rate,
                             int firstChannel, int channelCount, const std::string& icopText,
                             const std::string& icrdText, const std::string& iengText,
                             const std::string& isftText, const std::string& factText) const
{
    if (buffer == nullptr || channelCount < 1)
        return 0;
    ClipChannelRun(GetChannelCount(), firstChannel, channelCount);
    const uint16_t sampleBits = uint16_t(bits);
    if (!IsSupportedBits(sampleBits) || channelCount > UINT16_MAX)
        return 0;
    // start and frames compare as unsigned values: a negative start fails, a negative
    // frame count asks for everything that remains.
    const uint32_t longest = GetLongestLength(firstChannel, channelCount);
    const uint32_t first = uint32_t(start);
    uint32_t count = uint32_t(frames);
    if (longest == 0 || count == 0 || first >= longest)
        return 0;
    if (count >= longest - first)
        count = longest - first;

    const SInfoText infos[] = {
        {"ICOP", &icopText}, {"ICRD", &icrdText}, {"IENG", &iengText}, {"ISFT", &isftText}, {"fact", &factText},
    };
    const uint32_t blockAlign = (uint32_t(uint16_t(channelCount)) * sampleBits) / 8;
    const uint64_t dataSize = uint64_t(blockAlign) * count;
    const uint64_t paddedDataSize = dataSize + (dataSize & 1);
    uint64_t listSize = 4;
    for (const SInfoText& info : infos)
        listSize += SubChunkSize(*info.text);
    const uint64_t riffSize = 44 + paddedDataSize + listSize;
    // Sizes are 32-bit fields: an image they cannot describe is refused.
    if (riffSize + 8 > UINT32_MAX || !buffer->SetSize(uint32_t(riffSize + 8)))
        return 0;

    uint8_t* out = buffer->data;
    WriteHeader(out, uint32_t(riffSize), uint16_t(channelCount), uint32_t(rate), blockAlign, sampleBits,
                uint32_t(dataSize));
    uint8_t* frameData = out + 44;
    WriteFrames(frameData, first, count, sampleBits, firstChannel, channelCount);
    if (dataSize & 1)
        frameData[dataSize] = 0;

    WriteInfoList(frameData + paddedDataSize, uint32_t(listSize), infos);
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
