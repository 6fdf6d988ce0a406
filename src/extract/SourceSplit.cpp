#include "SourceSplit.h"

#include "WavFormat.h"

#include <algorithm>
#include <system_error>

namespace {

EPcmOutput EncoderOutput(EOutputDepth depth)
{
    switch (depth) {
    case EOutputDepth::Pcm24: return EPcmOutput::Pcm24;
    case EOutputDepth::Float32: return EPcmOutput::Float32;
    case EOutputDepth::Same: return EPcmOutput::Same;
    default: return EPcmOutput::Pcm16;
    }
}

}   // namespace

bool CSourceSplit::Run(CWavBlockReader& source, std::vector<SSplitOutput>& outputs, const SWavInfoTexts& texts)
{
    source.SetBlockBytes(kBlockBytes);
    // Channels not chosen are never encoded: with few chosen, no pass over all of them.
    m_encoder.SetWantedChannels(uint32_t(
        std::count_if(outputs.begin(), outputs.end(), [](const SSplitOutput& o) { return o.wanted && !o.leftOut; })));
    if (!m_encoder.Prepare(source.GetLayout(), EncoderOutput(depth), dither, source.GetBlockFrames()))
        return false;
    const size_t group = std::max<size_t>(maxOpenOutputs, 1);
    m_planar.Prepare(source.GetLayout(), EncoderOutput(depth), m_encoder, source.GetBlockFrames(), group);

    // Completed files wait under their temporary names until the whole source is read.
    std::vector<CWavWriter> writers(outputs.size());
    m_framesTold = false;
    for (size_t first = 0; first < outputs.size(); first += group) {
        const size_t count = std::min(group, outputs.size() - first);
        // A group of channels none of which is written needs no reading of its own.
        const auto end = outputs.begin() + long(first + count);
        if (m_framesTold &&
            std::all_of(outputs.begin() + long(first), end, [](const SSplitOutput& o) { return o.leftOut; }))
            continue;
        source.Rewind();
        if (!SplitGroup(source, outputs, first, count, texts, writers))
            return false;   // the writers' destructors remove every temporary file
        m_framesTold = true;
    }
    // Every output was written whole; what the reading found silent or a copy is removed
    // now instead of renamed, so the decision never needs the source read again.
    if (onRead)
        onRead(outputs);
    for (size_t k = 0; k < outputs.size(); ++k) {
        if (outputs[k].leftOut) {
            writers[k].Discard();
            continue;
        }
        if (writers[k].IsCompleted())
            writers[k].Retarget(outputs[k].path);
        outputs[k].saved = writers[k].IsCompleted() && writers[k].Commit();
        outputs[k].error = outputs[k].saved ? 0 : writers[k].GetErrno();
        outputs[k].bytes = outputs[k].saved ? writers[k].GetSizes().FileSize() : 0;
        outputs[k].id = outputs[k].saved ? writers[k].GetIdentity() : CFile::SFileId{0, 0};
    }
    return true;
}

void CSourceSplit::WritePart(CWavWriter& writer, const uint8_t* samples, uint32_t frames)
{
    if (!writer.IsOpen())
        return;
    if (samples == nullptr || !writer.WriteData(samples, uint64_t(frames) * m_encoder.GetSampleBytes()))
        writer.Discard();   // this output fails (a full disk), the others go on
}

void CSourceSplit::WriteRows(size_t first, size_t i, size_t end, std::vector<CWavWriter>& writers)
{
    for (; i < end; ++i)
        WritePart(writers[first + i], m_planar.Encode(uint16_t(i)), m_planar.GetFrames());
}

void CSourceSplit::WritePlanar(size_t first, size_t count, std::vector<CWavWriter>& writers)
{
    // Rows that are the outputs' samples are only read here, each writer is its own: two
    // threads can share them. Encoded rows share the encoder, and few outputs gain little.
    constexpr size_t kSharedFrom = 32;
    if (m_planar.IsDirect() && count >= kSharedFrom && !m_rowWriter) {
        try {
            m_rowWriter = std::make_unique<CHelperThread>();
        } catch (const std::system_error&) {
            // no thread to spare: this thread writes every row
        }
    }
    if (m_planar.IsDirect() && count >= kSharedFrom && m_rowWriter) {
        const size_t half = count / 2;
        m_rowWriter->Start([this, first, half, count, &writers] { WriteRows(first, half, count, writers); });
        WriteRows(first, 0, half, writers);
        m_rowWriter->Wait();
        m_planar.Clear();
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        if (writers[first + i].IsOpen())
            WritePart(writers[first + i], m_planar.Encode(uint16_t(i)), m_planar.GetFrames());
    }
    m_planar.Clear();
}

SWavOutputFormat CSourceSplit::OutputFormat(const SWavLayout& layout) const
{
    SWavOutputFormat format;
    format.formatTag = m_encoder.GetFormatTag();
    format.bits = m_encoder.GetBits();
    format.rate = layout.rate;
    format.frames = layout.frames;
    return format;
}

bool CSourceSplit::CompleteOutput(size_t k, const SWavOutputFormat& format, const SWavInfoTexts& texts,
                                  CWavWriter& writer)
{
    SWavInfoTexts own = texts;
    if (onTexts)
        onTexts(k, format, own);
    return writer.Complete(own.chunks);
}

bool CSourceSplit::SplitGroup(CWavBlockReader& source, std::vector<SSplitOutput>& outputs, size_t first, size_t count,
                              const SWavInfoTexts& texts, std::vector<CWavWriter>& writers)
{
    const SWavLayout& layout = source.GetLayout();
    const SWavOutputFormat format = OutputFormat(layout);
    const bool oneBlock = layout.frames <= source.GetBlockFrames();   // each output's frames in one piece
    for (size_t k = first; k < first + count; ++k) {
        outputs[k].wanted = outputs[k].wanted && !outputs[k].leftOut && (!onOpen || onOpen(k));
        // An output that cannot be opened stays closed: it fails, the others go on.
        if (!outputs[k].wanted)
            continue;
        // What output k carries after its texts is made again when its end is written, so
        // that the outputs open together hold none of it meanwhile: a megabyte of iXML costs
        // one output's copy at a time, never a smaller group and another reading.
        SWavInfoTexts own = texts;
        if (onTexts)
            onTexts(k, format, own);
        own.lateChunksSize = own.chunks.size();
        std::vector<uint8_t>().swap(own.chunks);
        if (!writers[k].Open(outputs[k].path, format, own, classicLimit, oneBlock))
            outputs[k].error = writers[k].GetErrno();
    }
    if (m_planar.IsUsed())
        m_planar.Begin(uint16_t(first), uint16_t(count));
    while (source.ReadBlock() && source.GetCount() > 0) {
        const uint32_t n = source.GetCount();
        if (onFrames && !m_framesTold)
            onFrames(source.GetBlockData(), n);
        if (m_planar.IsUsed()) {
            if (!m_planar.HasRoom(n))
                WritePlanar(first, count, writers);
            m_planar.Add(source.GetBlockData(), n);
        } else {
            m_encoder.SetBlock(source.GetBlockData(), n);
            for (size_t k = first; k < first + count; ++k) {
                if (writers[k].IsOpen())
                    WritePart(writers[k], m_encoder.EncodeChannel(uint16_t(k)), n);
            }
        }
        if (onBlock) {
            // A source read once per group of outputs counts each reading as its share.
            const size_t group = std::max<size_t>(maxOpenOutputs, 1);
            const size_t groups = (outputs.size() + group - 1) / group;
            const uint64_t end = layout.dataOffset + layout.frames * layout.frameStride;
            const uint64_t done = source.GetBytesDone();
            onBlock(groups == 1 ? done : (first / group * end + done) / groups);
        }
    }
    if (source.GetError() != EWavError::None)
        return false;
    if (m_planar.IsUsed())
        WritePlanar(first, count, writers);
    for (size_t k = first; k < first + count; ++k) {
        if (writers[k].IsOpen() && !CompleteOutput(k, format, texts, writers[k]))
            outputs[k].error = writers[k].GetErrno();
    }
    return true;
}
