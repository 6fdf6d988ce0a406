#pragma once
// The speaker positions of the extensible format's channel mask, as names: the short names
// of the positions themselves, and the multi-mono suffixes Pro Tools assembles for the
// layouts it knows.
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

// Channel k's Pro Tools suffix ("L", "C", "R", "Ls", "Rs", "LFE", ...), each channel
// the suffix of its own speaker, where the mask is one of the layouts Pro Tools knows
// (stereo, LCR, Quad, LCRS, 5.0, 5.1, 6.0, 6.1, 7.0, 7.1); a stereo file without a mask
// counts as L R. Empty for every channel of another layout, and for channels past the
// mask's speakers.
std::vector<std::string> ChannelProToolsNames(uint32_t mask, uint16_t channels);

// The Pro Tools suffix of one mask bit within the layout `mask`; empty when the layout
// is not one Pro Tools knows or has no such speaker.
std::string ProToolsBitName(uint32_t bit, uint32_t mask);
