#include "SourceFileEntry.h"

#include "WavSummary.h"

#include <algorithm>
#include <cstdio>

CSourceFileEntry CSourceFileEntry::FromFile(const std::string& path)
{
    CSourceFileEntry entry;
    entry.m_path = CFilePath(path);
    entry.m_summary = GetWavSummary(path);
    entry.m_size = entry.m_path.GetFileLength();
    return entry;
}

std::string CSourceFileEntry::GetSizeText() const
{
    // The grouping takes a signed 32-bit value; a file of 2 GiB or more would show a negative
    // count, so the last three digits are split off first and the rest always fits.
    if (m_size <= uint32_t(INT32_MAX))
        return FormatGroupedNumber(int32_t(m_size)) + " ";
    char lastThree[4];
    std::snprintf(lastThree, sizeof lastThree, "%03u", unsigned(m_size % 1000));
    return FormatGroupedNumber(int32_t(m_size / 1000)) + " " + lastThree + " ";
}

void CSourceFileEntry::ChooseChannels(std::vector<uint32_t> channels, uint32_t count)
{
    std::sort(channels.begin(), channels.end());
    channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
    channels.erase(std::remove_if(channels.begin(), channels.end(),
                                  [count](uint32_t channel) { return channel < 1 || channel > count; }),
                   channels.end());
    if (channels.size() == count)
        channels.clear();
    m_channels = std::move(channels);
    m_channelCount = m_channels.empty() ? 0 : count;
}

std::string CSourceFileEntry::GetChoiceText() const
{
    if (m_channels.empty())
        return std::string();
    return std::to_string(m_channels.size()) + " of " + std::to_string(m_channelCount) + " channels chosen";
}
