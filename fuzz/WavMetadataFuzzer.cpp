// Any bytes as a file's contents through the header parser and the reading of the chunks
// that outputs carry, then every channel's share of them, as the split builds it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "WavMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CWavMemorySource source(data, size);
    const SWavLayout layout = ReadWavLayout(source);
    CWavMetadata metadata;
    if (!layout.hasChunks || !metadata.Read(source, layout))
        return 0;
    SWavOutputFormat format;
    format.rate = layout.rate;
    for (uint16_t channel = 0; channel < layout.channels && channel < 16; ++channel) {
        std::vector<uint8_t> chunks;
        metadata.AppendOutputChunks(channel, format, chunks);
        if (chunks.size() + metadata.GetTrackName(channel).size() > metadata.GetOutputChunksBound())
            __builtin_trap();   // the split sizes its groups of outputs by the bound
    }
    return 0;
}
