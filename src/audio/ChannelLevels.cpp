/*
 * Streams a WAV file once, block by block, from a CWavBlockReader through a CChannelWatch, which
 * does the measuring. The levels are filled only once the reading has reached its end, so a
 * failure or a stop leaves them empty, with the reason in words.
 */
#include "ChannelLevels.h"

#include "ChannelWatch.h"
#include "WavBlockReader.h"

#include <cmath>
#include <cstring>

double LevelToDb(double level) { return level > 0.0 ? 20.0 * std::log10(level) : -INFINITY; }

namespace {

std::string ReaderReason(const CWavBlockReader& reader)
{
    const EWavError error = reader.GetError();
    // The system's words are used only with a nonzero errno: strerror(0) would describe a success.
    if ((error == EWavError::OpenFailed || error == EWavError::ReadFailed) && reader.GetErrno() != 0)
        return std::strerror(reader.GetErrno());
    return DescribeWavError(error);
}

}   // namespace

bool MeasureChannelLevels(const std::string& path, std::vector<SChannelLevel>& levels,
                          const std::function<bool(uint64_t, uint64_t)>& progress, std::string& reason)
{
    levels.clear();
    reason.clear();
    CWavBlockReader reader;
    // Blocks as large as the split's: fewer calls and hand-overs to the reading thread.
    reader.SetBlockBytes(uint64_t(1) << 20);
    if (!reader.Open(path)) {
        reason = ReaderReason(reader);
        return false;
    }
    const SWavLayout& layout = reader.GetLayout();
    // Ends with the last whole frame: samples from byte 44 and 1000 frames of 4 bytes give 4044.
    const uint64_t total = layout.dataOffset + layout.frames * layout.frameStride;
    CChannelWatch watch;
    watch.Start(layout, true, true);
    while (true) {
        if (!reader.ReadBlock()) {
            reason = ReaderReason(reader);
            return false;
        }
        // A successful read of no frames is the end of the samples, not an error.
        if (reader.GetCount() == 0)
            break;
        watch.Feed(reader.GetBlockData(), reader.GetCount());
        if (progress && !progress(reader.GetBytesDone(), total)) {
            reason = "measuring stopped";
            return false;
        }
    }
    levels = watch.GetLevels();
    return true;
}
