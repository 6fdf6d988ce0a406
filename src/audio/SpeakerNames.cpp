/*
 * Gives each channel of a file a name from its channel mask. The mask is split into single bits,
 * lowest first, and channel k takes the k-th. Each bit is then named either from the table of
 * positions or from the Pro Tools layout whose mask is the same. All lookups go to constant
 * tables, and a channel without a bit or a name gets an empty string.
 */
#include "SpeakerNames.h"

#include <bit>
#include <cstring>

namespace {

// The positions of bits 0..17, in the order the extensible format defines them.
const char* const kSpeakerNames[] = {"FL", "FR", "FC", "LFE", "BL",  "BR",  "FLC", "FRC", "BC",
                                     "SL", "SR", "TC", "TFL", "TFC", "TFR", "TBL", "TBC", "TBR"};
constexpr uint32_t kSpeakerBits = sizeof kSpeakerNames / sizeof kSpeakerNames[0];

enum ESpeaker : uint32_t
{
    FL = 0x1,
    FR = 0x2,
    FC = 0x4,
    LFE = 0x8,
    BL = 0x10,
    BR = 0x20,
    BC = 0x100,
    SL = 0x200,
    SR = 0x400,
};

struct SProToolsSpeaker
{
    uint32_t bit;
    const char* suffix;
};

struct SProToolsLayout
{
    // Compared whole, so a mask with one speaker more or less finds no layout.
    uint32_t mask;
    // Found by bit, so their order here does not affect the result. Unused entries are zero, with
    // a null suffix.
    SProToolsSpeaker speakers[8];
};

// Pro Tools' formats as the masks writers give them: the surrounds stand at the back (BL
// BR) or at the sides (SL SR) in the files met in practice, and either reads as Ls Rs; a
// 7.x file has both, the sides first.
const SProToolsLayout kProToolsLayouts[] = {
    {FL | FR, {{FL, "L"}, {FR, "R"}}},
    {FL | FR | FC, {{FL, "L"}, {FC, "C"}, {FR, "R"}}},
    {FL | FR | BL | BR, {{FL, "L"}, {FR, "R"}, {BL, "Ls"}, {BR, "Rs"}}},
    {FL | FR | SL | SR, {{FL, "L"}, {FR, "R"}, {SL, "Ls"}, {SR, "Rs"}}},
    {FL | FR | FC | BC, {{FL, "L"}, {FC, "C"}, {FR, "R"}, {BC, "S"}}},
    {FL | FR | FC | BL | BR, {{FL, "L"}, {FC, "C"}, {FR, "R"}, {BL, "Ls"}, {BR, "Rs"}}},
    {FL | FR | FC | SL | SR, {{FL, "L"}, {FC, "C"}, {FR, "R"}, {SL, "Ls"}, {SR, "Rs"}}},
    {FL | FR | FC | LFE | BL | BR, {{FL, "L"}, {FC, "C"}, {FR, "R"}, {BL, "Ls"}, {BR, "Rs"}, {LFE, "LFE"}}},
    {FL | FR | FC | LFE | SL | SR, {{FL, "L"}, {FC, "C"}, {FR, "R"}, {SL, "Ls"}, {SR, "Rs"}, {LFE, "LFE"}}},
    {FL | FR | FC | BC | SL | SR, {{FL, "L"}, {FC, "C"}, {FR, "R"}, {SL, "Ls"}, {BC, "Cs"}, {SR, "Rs"}}},
    {FL | FR | FC | BC | BL | BR, {{FL, "L"}, {FC, "C"}, {FR, "R"}, {BL, "Ls"}, {BC, "Cs"}, {BR, "Rs"}}},
    {FL | FR | FC | BC | SL | SR | LFE,
     {{FL, "L"}, {FC, "C"}, {FR, "R"}, {SL, "Ls"}, {BC, "Cs"}, {SR, "Rs"}, {LFE, "LFE"}}},
    {FL | FR | FC | BC | BL | BR | LFE,
     {{FL, "L"}, {FC, "C"}, {FR, "R"}, {BL, "Ls"}, {BC, "Cs"}, {BR, "Rs"}, {LFE, "LFE"}}},
    {FL | FR | FC | SL | SR | BL | BR,
     {{FL, "L"}, {FC, "C"}, {FR, "R"}, {SL, "Lss"}, {SR, "Rss"}, {BL, "Lsr"}, {BR, "Rsr"}}},
    {FL | FR | FC | SL | SR | BL | BR | LFE,
     {{FL, "L"}, {FC, "C"}, {FR, "R"}, {SL, "Lss"}, {SR, "Rss"}, {BL, "Lsr"}, {BR, "Rsr"}, {LFE, "LFE"}}},
};

// Channel k's bit: the mask's k-th set bit, lowest first; 0 past the last.
std::vector<uint32_t> ChannelBits(uint32_t mask, uint16_t channels)
{
    // Starts as zeros, which is what channels past the last set bit keep.
    std::vector<uint32_t> bits(channels);
    for (uint16_t k = 0; k < channels && mask != 0; ++k) {
        // With mask 0x104, mask - 1 is 0x103, so this yields 0x4 and the next line leaves 0x100.
        bits[k] = mask & ~(mask - 1);
        mask &= mask - 1;
    }
    return bits;
}

}   // namespace

std::string SpeakerBitName(uint32_t bit)
{
    // A value of several bits would otherwise be named after its lowest one.
    if (!std::has_single_bit(bit))
        return {};
    const uint32_t index = uint32_t(std::countr_zero(bit));
    // 0x200 has nine zeros below its bit, so it gives entry 9, "SL".
    return index < kSpeakerBits ? kSpeakerNames[index] : std::string();
}

std::vector<std::string> ChannelSpeakerNames(uint32_t mask, uint16_t channels)
{
    std::vector<std::string> names(channels);
    const std::vector<uint32_t> bits = ChannelBits(mask, channels);
    for (uint16_t k = 0; k < channels; ++k)
        names[k] = SpeakerBitName(bits[k]);
    return names;
}

std::string ProToolsBitName(uint32_t bit, uint32_t mask)
{
    for (const SProToolsLayout& layout : kProToolsLayouts) {
        if (layout.mask != mask)
            continue;
        for (const SProToolsSpeaker& speaker : layout.speakers) {
            // Bit 0 equals the bit of an unused entry; the null test keeps a string from being
            // built from a null pointer.
            if (speaker.bit == bit && speaker.suffix != nullptr)
                return speaker.suffix;
        }
    }
    return {};
}

std::vector<std::string> ChannelProToolsNames(uint32_t mask, uint16_t channels)
{
    // Replaced before the split, so that the bits and the layout lookup see the same mask.
    if (mask == 0 && channels == 2)
        mask = FL | FR;
    std::vector<std::string> names(channels);
    const std::vector<uint32_t> bits = ChannelBits(mask, channels);
    // Mask 0x3F with six channels gives L, R, C, LFE, Ls, Rs: the order of the bits, not that of
    // the table.
    for (uint16_t k = 0; k < channels; ++k)
        names[k] = bits[k] != 0 ? ProToolsBitName(bits[k], mask) : std::string();
    return names;
}
