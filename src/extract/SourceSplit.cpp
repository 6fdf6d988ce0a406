#include "SourceSplit.h"

#include "WavFormat.h"

#include <algorithm>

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
    if (!m_encoder.Prepare(source.GetLayout(), EncoderOutput(depth), dither, source.GetBlockFrames()))
        return false;

    // Completed files wait under their temporary names until the whole source is read.
    std::vector<CWavWriter> writers(outputs.size());
    const size_t group = std::max<size_t>(maxOpenOutputs, 1);
    for (size_t first = 0; first < outputs.size(); first += group) {
        const size_t count = std::min(group, outputs.size() - first);
        source.Rewind();
        if (!SplitGroup(source, outputs, first, count, texts, writers))
            return false;   // the writers' destructors remove every temporary file
    }
    for (size_t k = 0; k < outputs.size(); ++k) {
        outputs[k].saved = writers[k].IsCompleted() && writers[k].Commit();
        outputs[k].error = outputs[k].saved ? 0 : writers[k].GetErrno();
        outputs[k].bytes = outputs[k].saved ? writers[k].GetSizes().FileSize() : 0;
    }
    return true;
}

bool CSourceSplit::SplitGroup(CWavBlockReader& source, std::vector<SSplitOutput>& outputs, size_t first, size_t count,
                              const SWavInfoTexts& texts, std::vector<CWavWriter>& writers)
{
    const SWavLayout& layout = source.GetLayout();
    SWavOutputFormat format;
    format.formatTag = m_encoder.GetFormatTag();
    format.bits = m_encoder.GetBits();
    format.rate = layout.rate;
    format.frames = layout.frames;
    for (size_t k = first; k < first + count; ++k) {
        outputs[k].wanted = outputs[k].wanted && (!onOpen || onOpen(k));
        // An output that cannot be opened stays closed: it fails, the others go on.
        if (!outputs[k].wanted)
            continue;
        SWavInfoTexts own = texts;
        if (onTexts)
            onTexts(k, format, own);
        if (!writers[k].Open(outputs[k].path, format, own, classicLimit))
            outputs[k].error = writers[k].GetErrno();
    }
    while (source.ReadBlock() && source.GetCount() > 0) {
        const uint32_t n = source.GetCount();
        m_encoder.SetBlock(source.GetBlockData(), n);
        for (size_t k = first; k < first + count; ++k) {
            CWavWriter& writer = writers[k];
            if (!writer.IsOpen())
                continue;
            const uint8_t* samples = m_encoder.EncodeChannel(uint16_t(k));
            const bool written =
                samples != nullptr && writer.WriteData(samples, uint64_t(n) * m_encoder.GetSampleBytes());
            if (!written)
                writer.Discard();   // this output fails (a full disk), the others go on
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
    for (size_t k = first; k < first + count; ++k) {
        if (writers[k].IsOpen() && !writers[k].Complete())
            outputs[k].error = writers[k].GetErrno();
    }
    return true;
}
