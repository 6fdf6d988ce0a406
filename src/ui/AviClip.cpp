#include "AviClip.h"
#include "LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace {

bool TagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Calls visit(header, dataOffset, dataSize) for each chunk in [begin, end) until it
// returns false. A chunk that claims to run past end is cut at end: a clip cut short
// keeps what it holds.
template <class Visit>
void ForEachChunk(const uint8_t* data, size_t begin, size_t end, Visit visit)
{
    size_t at = begin;
    while (at <= end && end - at >= 8) {
        const size_t declared = ReadU32(data + at + 4);
        const size_t start = at + 8;
        const size_t length = std::min(declared, end - start);
        if (!visit(data + at, start, length) || length < declared)
            return;
        at = start + declared + (declared & 1);   // chunks start on even offsets
    }
}

}   // namespace

struct CAviClip::SChunk
{
    size_t start;   // offset of the chunk's contents after a LIST's type
    size_t size;
};

void CAviClip::Clear()
{
    m_width = m_height = 0;
    m_bottomUp = true;
    m_rle = false;
    m_videoStream = -1;
    m_microSecPerFrame = 0;
    m_palette.clear();
    m_frames.clear();
}

int CAviClip::LoadFromBuffer(const uint8_t* data, size_t size)
{
    Clear();
    if (data == nullptr || size < 12 || !TagIs(data, "RIFF") || !TagIs(data + 8, "AVI "))
        return 0;
    const size_t end = std::min(size, size_t(8) + ReadU32(data + 4));
    bool haveFormat = false;
    ForEachChunk(data, 12, end, [&](const uint8_t* chunk, size_t start, size_t length) {
        if (!TagIs(chunk, "LIST") || length < 4)
            return true;
        const SChunk list{start + 4, length - 4};
        if (TagIs(data + start, "hdrl") && !haveFormat)
            haveFormat = ReadHeaders(list, data);
        else if (TagIs(data + start, "movi") && haveFormat)
            ReadFrames(list, data);
        return true;
    });
    if (m_frames.empty()) {
        Clear();
        return 0;
    }
    return 1;
}

// The main header's frame time and the format of the first video stream.
bool CAviClip::ReadHeaders(const SChunk& hdrl, const uint8_t* data)
{
    int stream = 0;
    ForEachChunk(data, hdrl.start, hdrl.start + hdrl.size, [&](const uint8_t* chunk, size_t start, size_t length) {
        if (TagIs(chunk, "avih") && length >= 4)
            m_microSecPerFrame = ReadU32(data + start);
        if (!TagIs(chunk, "LIST") || length < 4 || !TagIs(data + start, "strl"))
            return true;
        bool video = false;
        ForEachChunk(data, start + 4, start + length, [&](const uint8_t* c, size_t s, size_t l) {
            if (TagIs(c, "strh") && l >= 4)
                video = TagIs(data + s, "vids");
            else if (TagIs(c, "strf") && video && ReadFormat(data + s, l))
                m_videoStream = stream;
            return m_videoStream < 0;
        });
        ++stream;
        return m_videoStream < 0;
    });
    return m_videoStream >= 0;
}

// A bitmap header of 8 bits per pixel, uncompressed or RLE8, and its colour table.
bool CAviClip::ReadFormat(const uint8_t* p, size_t size)
{
    if (size < 40)
        return false;
    const uint32_t headerSize = ReadU32(p);
    const int64_t width = static_cast<int32_t>(ReadU32(p + 4));
    const int64_t height = static_cast<int32_t>(ReadU32(p + 8));
    const uint32_t compression = ReadU32(p + 16);
    if (headerSize < 40 || headerSize > size || ReadU16(p + 14) != 8 || compression > 1)
        return false;
    const int64_t rows = height < 0 ? -height : height;
    if (width < 1 || width > kMaxSide || rows < 1 || rows > kMaxSide)
        return false;
    if (height < 0 && compression == 1)
        return false;   // run-length pictures are always stored from the bottom up
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(rows);
    m_bottomUp = height > 0;
    m_rle = compression == 1;

    const uint32_t used = ReadU32(p + 32);
    const size_t stated = used == 0 || used > 256 ? 256 : used;
    const size_t count = std::min(stated, (size - headerSize) / 4);
    m_palette.assign(256, 0);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = p + headerSize + 4 * i;   // blue, green, red, unused
        m_palette[i] = uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0];
    }
    return true;
}

// Frames of the video stream ("NNdb" or "NNdc", NN its number), in file order; records
// ("LIST rec ") are looked into.
void CAviClip::ReadFrames(const SChunk& movi, const uint8_t* data)
{
    const char d0 = static_cast<char>('0' + m_videoStream / 10 % 10);
    const char d1 = static_cast<char>('0' + m_videoStream % 10);
    const size_t framePixels = size_t(m_width) * size_t(m_height);
    auto visit = [&](auto& self, const uint8_t* chunk, size_t start, size_t length) -> bool {
        if (TagIs(chunk, "LIST") && length >= 4 && TagIs(data + start, "rec ")) {
            ForEachChunk(data, start + 4, start + length,
                         [&](const uint8_t* c, size_t s, size_t l) { return self(self, c, s, l); });
            return true;
        }
        if (chunk[0] != d0 || chunk[1] != d1 || chunk[2] != 'd' || (chunk[3] != 'b' && chunk[3] != 'c'))
            return true;
        if ((m_frames.size() + 1) * framePixels > kMaxTotalPixels)
            return false;
        AddFrame(data + start, length);
        return true;
    };
    ForEachChunk(data, movi.start, movi.start + movi.size,
                 [&](const uint8_t* c, size_t s, size_t l) { return visit(visit, c, s, l); });
}

// Each frame starts as the one before it (index 0 for the first), so a delta frame or an
// empty chunk (a dropped frame) leaves the other pixels as they were.
void CAviClip::AddFrame(const uint8_t* p, size_t size)
{
    std::vector<uint8_t> frame =
        m_frames.empty() ? std::vector<uint8_t>(size_t(m_width) * size_t(m_height), 0) : m_frames.back();
    if (m_rle)
        DecodeRle8(p, size, frame);
    else
        DecodeRaw(p, size, frame);
    m_frames.push_back(std::move(frame));
}

// Rows padded to four bytes; a short chunk fills the rows it holds.
void CAviClip::DecodeRaw(const uint8_t* p, size_t size, std::vector<uint8_t>& frame) const
{
    const size_t width = size_t(m_width);
    const size_t stride = (width + 3) & ~size_t(3);
    for (size_t r = 0; r < size_t(m_height); ++r) {
        if (r * stride + width > size)
            return;
        const size_t y = m_bottomUp ? size_t(m_height) - 1 - r : r;
        std::memcpy(frame.data() + y * width, p + r * stride, width);
    }
}

// Pairs (count, index) are runs; (0, 0) ends a line, (0, 1) the picture, (0, 2, dx, dy)
// moves the pen, (0, n >= 3) is followed by n indices padded to an even count. Rows count
// from the bottom; pixels outside the picture are dropped.
void CAviClip::DecodeRle8(const uint8_t* p, size_t size, std::vector<uint8_t>& frame) const
{
    const size_t width = size_t(m_width), height = size_t(m_height);
    size_t x = 0, y = 0, at = 0;
    auto put = [&](uint8_t index) {
        if (x < width && y < height)
            frame[(height - 1 - y) * width + x] = index;
        ++x;
    };
    while (at + 2 <= size && y < height) {
        const uint8_t count = p[at], value = p[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (at + 2 > size)
                return;
            x += p[at];
            y += p[at + 1];
            at += 2;
        } else {
            const size_t n = std::min<size_t>(value, size - at);
            for (size_t i = 0; i < n; ++i)
                put(p[at + i]);
            at += value + (value & 1);
        }
    }
}
