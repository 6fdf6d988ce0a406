#pragma once
// CChannelClasses: which channels of a reading have held the same codes so far, as
// classes of two or more channels, refined block by block. Once every channel differs
// from every other there is no class left and a block costs nothing more.
#include <cstdint>
#include <vector>

class CChannelClasses
{
public:
    // Every channel starts in one class: nothing has told them apart yet.
    void Start(uint16_t channels, uint32_t sampleBytes, uint32_t frameStride);
    // Splits the classes by the codes of count frames (little-endian, the stride given).
    void Feed(const uint8_t* frames, uint32_t count);
    // Channel k's lowest equal channel (from 0), or -1 when it equals none below it.
    std::vector<int> GetSameAs() const;

private:
    using Members = std::vector<uint32_t>;
    // Splits members (ascending) into the runs of equal codes; keeps those of two or more.
    void SplitByComparing(const Members& members, std::vector<Members>& refined) const;
    void SplitByHash(const Members& members, std::vector<Members>& refined) const;
    // Whether channel b's codes differ from channel a's in frames [first, end).
    bool Differs(uint32_t a, uint32_t b, uint32_t first, uint32_t end) const;

    uint16_t m_channels = 0;
    uint32_t m_sampleBytes = 0;
    uint32_t m_stride = 0;
    uint64_t m_mask = 0;   // the low sampleBytes bytes of a word
    std::vector<Members> m_classes;
    // The block being fed.
    const uint8_t* m_frames = nullptr;
    uint32_t m_count = 0;
    uint32_t m_wideFrames = 0;   // frames whose samples may all be read as whole words
};
