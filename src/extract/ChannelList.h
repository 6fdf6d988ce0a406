#pragma once
// A list of channels as a person writes it: numbers from 1 and ranges, separated by
// commas ("1,3-5").
#include <cstdint>
#include <string>
#include <vector>

// The highest channel a WAV file can have.
constexpr uint32_t kMaxListedChannel = 65535;

// Parses text into channels, in ascending order, each once ("5,1-3,2" gives 1 2 3 5).
// Every item is N or N-M with 1 <= N <= M <= kMaxListedChannel, in decimal digits alone.
// Returns false, with error saying what is wrong in words, for anything else (an empty
// text or item, 0, a range that runs backwards, a sign, a space).
bool ParseChannelList(const std::string& text, std::vector<uint32_t>& channels, std::string& error);

// Which of a source's `channels` channels a list chooses: chosen[k] for channel k + 1
// (every channel for an empty list), and the listed channels it does not have, in missing.
std::vector<bool> ChooseChannels(const std::vector<uint32_t>& listed, uint32_t channels,
                                 std::vector<uint32_t>& missing);
