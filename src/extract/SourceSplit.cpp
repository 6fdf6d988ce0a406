#include "SourceSplit.h"

#include <algorithm>

bool CSourceSplit::Run(CWavBlockReader& source, std::vector<SSplitOutput>& outputs, const SWavInfoTexts& texts)
{
    const uint32_t blockFrames = source.GetBlockFrames();
    if (m_samples.GetCount() < blockFrames && !m_samples.Resize(blockFrames, 0))
        return false;
    if (m_pcm.size() < size_t(blockFrames) * 2)
        m_pcm.resize(size_t(blockFrames) * 2);

    // Completed files wait under their temporary names until the whole source is read.
    std::vector<CWavWriter> writers(outputs.size());
    for (size_t first = 0; first < outputs.size(); first += kMaxOpenOutputs) {
        const size_t count = std::min(kMaxOpenOutputs, outputs.size() - first);
        source.Rewind();
        if (!SplitGroup(source, outputs, first, count, texts, writers))
            return false;   // the writers' destructors remove every temporary file
    }
    for (size_t k = 0; k < outputs.size(); ++k)
        outputs[k].saved = writers[k].IsCompleted() && writers[k].Commit();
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
        if (outputs[k].wanted)
            writers[k].Open(outputs[k].path, format, texts, classicLimit);   // a failure shows as not open
    }
    while (source.ReadBlock() && source.GetCount() > 0) {
        const uint32_t n = source.GetCount();
        for (size_t k = first; k < first + count; ++k) {
            CWavWriter& writer = writers[k];
            if (!writer.IsOpen())
                continue;
            // The doubles the loader would hold for these frames, written by the writer's
            // own conversion.
            const bool written = source.ConvertBlock(uint16_t(k), m_samples.GetSamples()) &&
                                 m_samples.ToPCM(m_pcm.data(), 0, 0, n, 16, 0, 1) &&
                                 writer.WriteData(m_pcm.data(), uint64_t(n) * 2);
            if (!written)
                writer.Discard();   // a full disk: this output fails, the others go on
        }
        if (onBlock)
            onBlock(source.GetBytesDone());
    }
    if (source.GetError() != EWavError::None)
        return false;
    for (size_t k = first; k < first + count; ++k) {
        if (writers[k].IsOpen())
            writers[k].Complete();
    }
    return true;
}
