#include "SpeakerNames.h"

// Not named yet: the table follows.
std::string SpeakerBitName(uint32_t) { return {}; }

std::vector<std::string> ChannelSpeakerNames(uint32_t, uint16_t channels) { return std::vector<std::string>(channels); }
