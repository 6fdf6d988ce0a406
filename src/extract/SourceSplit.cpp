#include "SourceSplit.h"

#include "SampleChannel.h"

#include <algorithm>

bool CSourceSplit::Run(CFile& source, const SWavLayout& layout, std::vector<SSplitOutput>& outputs,
                       const SWavInfoTexts& texts)
{
    // Completed files wait under their temporary names until the whole source is read.
    std::vector<CWavWriter> writers(outputs.size());
    for (size_t first = 0; first < outputs.size(); first += kMaxOpenOutputs) {
        const size_t count = std::min(kMaxOpenOutputs, outputs.size() - first);
        if (!SplitGroup(source, layout, outputs, first, count, texts, writers))
            return false;   // the writers' destructors remove every temporary file
    }
    for (size_t k = 0; k < outputs.size(); ++k)
        outputs[k].saved = writers[k].IsCompleted() && writers[k].Commit();
    return true;
}

bool CSourceSplit::SplitGroup(CFile& source, const SWavLayout& layout, std::vector<SSplitOutput>& outputs,
                              size_t first, size_t count, const SWavInfoTexts& texts,
                              std::vector<CWavWriter>& writers)
{
    SWavOutputFormat format;
    format.rate = layout.rate;
    format.frames = layout.frames;
    for (size_t k = first; k < first + count; ++k) {
        const bool wanted = outputs[k].wanted && (!onOpen || onOpen(k));
        outputs[k].wanted = wanted;
        if (wanted)
            writers[k].Open(outputs[k].path, format, texts, classicLimit);   // a failure shows as not open
    }

    const uint64_t stride = std::max<uint64_t>(layout.frameStride, 1);
    const uint32_t blockFrames = uint32_t(std::clamp<uint64_t>(kBlockBytes / stride, 1, kMaxBlockFrames));
    std::vector<uint8_t> raw(size_t(blockFrames * stride));
    std::vector<uint8_t> pcm(size_t(blockFrames) * 2);
    // The channel is the scratch of one block: the doubles the loader would hold for these
    // frames, then written by the writer's own conversion.
    CSampleChannel samples;
    if (!samples.Resize(blockFrames, 0))
        return false;

    for (uint64_t done = 0; done < layout.frames;) {
        const uint32_t n = uint32_t(std::min<uint64_t>(layout.frames - done, blockFrames));
        const uint64_t offset = layout.dataOffset + done * layout.frameStride;
        if (!source.ReadAt(offset, raw.data(), uint64_t(n) * layout.frameStride))
            return false;
        for (size_t k = first; k < first + count; ++k) {
            CWavWriter& writer = writers[k];
            if (!writer.IsOpen())
                continue;
            const bool written = ConvertWavFrames(layout, raw.data(), n, uint16_t(k), samples.GetSamples()) &&
                                 samples.ToPCM(pcm.data(), 0, 0, n, 16, 0, 1) &&
                                 writer.WriteData(pcm.data(), uint64_t(n) * 2);
            if (!written)
                writer.Discard();   // a full disk: this output fails, the others go on
        }
        done += n;
        if (onBlock)
            onBlock(layout.dataOffset + done * layout.frameStride);
    }
    for (size_t k = first; k < first + count; ++k) {
        if (writers[k].IsOpen())
            writers[k].Complete();
    }
    return true;
}
