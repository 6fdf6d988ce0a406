#include "LeaveOutWatch.h"

#include <cmath>
#include <map>

bool CLeaveOutWatch::Start(const SExtractOptions& options, const SWavLayout& layout)
{
    m_skipSilent = options.skipSilent;
    m_silentBelowDb = options.silentBelowDb;
    m_dedupe = options.dedupe;
    if (!m_skipSilent && !m_dedupe)
        return false;
    // Digital silence needs no levels: only a level to compare with does.
    const bool levels = m_skipSilent && !std::isinf(m_silentBelowDb);
    m_watch.Start(layout, levels, m_dedupe, m_skipSilent);
    return true;
}

bool CLeaveOutWatch::IsSilent(const SChannelLevel& level) const
{
    if (!m_skipSilent)
        return false;
    return std::isinf(m_silentBelowDb) ? level.silent : LevelToDb(level.peak) < m_silentBelowDb;
}

// Copies are told by the lowest channel of their class; the output kept for a class is
// its lowest member that is written (not left out as silent or not chosen), so no sound
// that is written nowhere else is ever left out.
std::vector<SLeftOutChannel> CLeaveOutWatch::Decide(std::vector<SSplitOutput>& outputs) const
{
    const std::vector<SLeftOutChannel> leftOut = Judge(outputs, m_watch.GetLevels());
    for (const SLeftOutChannel& channel : leftOut)
        outputs[channel.channel - 1].leftOut = true;
    return leftOut;
}

std::vector<SLeftOutChannel> CLeaveOutWatch::Judge(const std::vector<SSplitOutput>& outputs,
                                                   const std::vector<SChannelLevel>& levels) const
{
    std::vector<SLeftOutChannel> leftOut;
    std::map<int, uint32_t> kept;   // a class's lowest channel -> its output kept (from 1)
    for (size_t k = 0; k < outputs.size() && k < levels.size(); ++k) {
        if (outputs[k].leftOut || !outputs[k].wanted)   // not written: keeps no class
            continue;
        if (IsSilent(levels[k])) {
            leftOut.push_back({uint32_t(k + 1), 0});
            continue;
        }
        if (!m_dedupe)
            continue;
        const int owner = levels[k].sameAs >= 0 ? levels[k].sameAs : int(k);
        const auto [place, first] = kept.emplace(owner, uint32_t(k + 1));
        if (!first)
            leftOut.push_back({uint32_t(k + 1), place->second});
    }
    return leftOut;
}

std::string DescribeLeftOut(const std::vector<SLeftOutChannel>& leftOut)
{
    std::string text;
    for (const SLeftOutChannel& channel : leftOut) {
        text += text.empty() ? "" : ", ";
        text += std::to_string(channel.channel) +
            (channel.sameAs == 0 ? " (Silent)" : " (Same As " + std::to_string(channel.sameAs) + ")");
    }
    return text;
}
