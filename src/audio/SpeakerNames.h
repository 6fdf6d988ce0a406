#pragma once
// The speaker positions of the extensible format's channel mask, as names.
#include <cstdint>
#include <string>
#include <vector>

// The short name of one mask bit (0x1 "FL", 0x2 "FR", 0x4 "FC", 0x8 "LFE", ...); empty
// for a bit without a speaker.
std::string SpeakerBitName(uint32_t bit);

// Channel k's speaker name for a file of `channels` channels with this mask (the mask's
// set bits in order, one per channel as the channels are stored); empty for a channel the
// mask does not place.
std::vector<std::string> ChannelSpeakerNames(uint32_t mask, uint16_t channels);
