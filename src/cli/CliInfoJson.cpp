/*
 * Builds a file's one-line JSON object from facts already gathered, without reading the file.
 * DescribeFileJson adds keys in print order, since ordered_json keeps insertion order, and stops
 * early when there is no header to describe. ChannelArray supplies the per-channel objects, where
 * missing names and levels without a finite dBFS become null, so their keys stay present.
 */
#include "CliInfoJson.h"

#include "JsonText.h"

namespace {

using json = nlohmann::ordered_json;

json DbValue(double level)
{
    // JSON has no infinity, so silence cannot be written as a number here.
    double db = 0.0;
    return RoundedDb(level, db) ? json(db) : json(nullptr);
}

json TextOrNull(const std::vector<std::string>& texts, size_t k)
{
    return k < texts.size() && !texts[k].empty() ? JsonBytes(texts[k]) : json(nullptr);
}

json ChannelArray(const SInfoFacts& facts, bool levels)
{
    json channels = json::array();
    for (size_t k = 0; k < facts.layout.channels; ++k) {
        json channel = {
            {"channel", k + 1}, {"speaker", TextOrNull(facts.speakers, k)}, {"track", TextOrNull(facts.trackNames, k)}};
        if (levels && facts.measured && k < facts.levels.size()) {
            const SChannelLevel& level = facts.levels[k];
            channel["peak"] = level.peak;
            channel["rms"] = level.rms;
            channel["peak_dbfs"] = DbValue(level.peak);
            channel["rms_dbfs"] = DbValue(level.rms);
            channel["silent"] = level.silent;
            // sameAs counts from 0 and is negative without a match; 0 prints as 1, in step with
            // the "channel" key.
            channel["same_as"] = level.sameAs >= 0 ? json(level.sameAs + 1) : json(nullptr);
        }
        channels.push_back(std::move(channel));
    }
    return channels;
}

}   // namespace

std::string DescribeFileJson(const std::string& path, const SInfoFacts& facts, bool levels)
{
    json object = {{"path", JsonBytes(path)}};
    const SWavLayout& layout = facts.layout;
    if (!facts.readable)
        object["error"] = JsonBytes(facts.reason);
    if (!layout.hasChunks)
        return DumpJsonLine(object);
    object["container"] = JsonBytes(layout.bigEndian ? "RIFX" : layout.isRf64 ? "RF64" : "RIFF");
    object["format_tag"] = layout.formatTag;
    object["bits"] = layout.formatBits;
    object["channel_count"] = layout.channels;
    object["channel_mask"] = layout.channelMask;
    object["rate"] = layout.rate;
    object["frames"] = layout.frames;
    // A zero rate gives 0.0 instead of a division by zero; 96000 frames at 48000 give 2.0.
    object["duration"] = layout.rate > 0 ? double(layout.frames) / layout.rate : 0.0;
    json chunks = json::array();
    for (const std::string& id : facts.chunks)
        chunks.push_back(JsonBytes(id));
    object["chunks"] = std::move(chunks);
    object["channels"] = ChannelArray(facts, levels);
    // RunInfo never measures an unreadable file, which leaves levelsReason empty, so the general
    // reason stands in.
    if (levels && !facts.measured)
        object["levels_error"] = JsonBytes(facts.levelsReason.empty() ? facts.reason : facts.levelsReason);
    return DumpJsonLine(object);
}
