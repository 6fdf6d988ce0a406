/*
 * Turns typed channel lists into per-channel flags: parsing marks every listed number in a bit
 * table, then reads the table in ascending order, which sorts and removes duplicates; choosing
 * maps the result onto one source's channels.
 */
#include "ChannelList.h"

#include <algorithm>

namespace {

// A channel number at text[at..): digits alone, 1 to kMaxListedChannel; at moves past it.
bool ParseChannel(const std::string& text, size_t& at, uint32_t& channel)
{
    const size_t first = at;
    uint64_t value = 0;
    // Stopping once value passes the limit keeps a long run of digits from overflowing; the number
    // is then refused.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && value <= kMaxListedChannel)
        value = value * 10 + uint64_t(text[at++] - '0');
    channel = uint32_t(std::min<uint64_t>(value, kMaxListedChannel + 1));
    return at > first && value >= 1 && value <= kMaxListedChannel;
}

}   // namespace

bool ParseChannelList(const std::string& text, std::vector<uint32_t>& channels, std::string& error)
{
    channels.clear();
    std::vector<bool> listed;
    size_t at = 0;
    // The body runs before the test, so an empty text, or the nothing after a trailing comma, is
    // parsed as an item and refused.
    do {
        const size_t item = at;
        uint32_t first = 0, last = 0;
        bool valid = ParseChannel(text, at, first);
        last = first;
        if (valid && at < text.size() && text[at] == '-') {
            ++at;
            valid = ParseChannel(text, at, last) && first <= last;
        }
        if (!valid || (at < text.size() && text[at] != ',')) {
            const size_t end = text.find(',', item);
            error = "not a channel or range from 1 to " + std::to_string(kMaxListedChannel) + ": '" +
                text.substr(item, end == std::string::npos ? std::string::npos : end - item) + "'";
            channels.clear();
            return false;
        }
        // Never shrinks: in "5,1-3" the second item needs 4 entries, but the 6 that hold channel 5
        // stay.
        listed.resize(std::max<size_t>(listed.size(), last + 1));
        std::fill(listed.begin() + first, listed.begin() + last + 1, true);
    } while (at < text.size() && text[at++] == ',');
    for (uint32_t k = 1; k < listed.size(); ++k) {
        if (listed[k])
            channels.push_back(k);
    }
    error.clear();
    return true;
}

std::vector<bool> ChooseChannels(const std::vector<uint32_t>& listed, uint32_t channels, std::vector<uint32_t>& missing)
{
    missing.clear();
    std::vector<bool> chosen(channels, listed.empty());
    for (uint32_t channel : listed) {
        // Zero must be excluded before the subtraction, which would wrap. With 2 channels, a list
        // of 1 and 4 sets chosen[0] and reports 4 missing.
        if (channel >= 1 && channel <= channels)
            chosen[channel - 1] = true;
        else
            missing.push_back(channel);
    }
    return chosen;
}
