#pragma once
// CAviClip: the frames of a RIFF AVI clip with one 8-bit video stream, decoded into
// palette indices. It reads what the animation control plays: frames of 8 bits per pixel
// with a colour table, stored uncompressed or run-length encoded (RLE8, including its
// delta frames, which change only some pixels of the frame before).
//
// The bytes are untrusted: every read is bounds-checked, the picture size and the total
// of decoded pixels are capped, and a clip that ends part way keeps the frames it had.
#include <cstddef>
#include <cstdint>
#include <vector>

class CAviClip
{
public:
    // Largest picture side and largest total of decoded pixels (all frames) accepted.
    static constexpr int kMaxSide = 4096;
    static constexpr size_t kMaxTotalPixels = size_t(64) << 20;

    // Parses the clip. Returns 1 when at least one frame was decoded, 0 otherwise; on 0
    // the clip is empty. Streams other than the first video stream are skipped.
    int LoadFromBuffer(const uint8_t* data, size_t size);
    void Clear();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
    // Display time of one frame, from the main header (0 when the clip states none).
    uint32_t GetMicroSecPerFrame() const { return m_microSecPerFrame; }
    // 256 colours as 0xRRGGBB; entries the clip does not define are black.
    const std::vector<uint32_t>& GetPalette() const { return m_palette; }
    // Width x height palette indices, the top row first; i must be a valid frame index.
    const std::vector<uint8_t>& GetFrame(int i) const { return m_frames[static_cast<size_t>(i)]; }

private:
    struct SChunk;
    bool ReadHeaders(const SChunk& hdrl, const uint8_t* data);
    bool ReadFormat(const uint8_t* p, size_t size);
    void ReadFrames(const SChunk& movi, const uint8_t* data);
    void AddFrame(const uint8_t* p, size_t size);
    void DecodeRaw(const uint8_t* p, size_t size, std::vector<uint8_t>& frame) const;
    void DecodeRle8(const uint8_t* p, size_t size, std::vector<uint8_t>& frame) const;

    int m_width = 0;
    int m_height = 0;
    bool m_bottomUp = true;
    bool m_rle = false;
    int m_videoStream = -1;
    uint32_t m_microSecPerFrame = 0;
    std::vector<uint32_t> m_palette;
    std::vector<std::vector<uint8_t>> m_frames;
};
