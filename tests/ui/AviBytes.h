#pragma once
// Builds small RIFF AVI clips in memory for the clip reader's tests: one video stream of
// 8-bit frames whose chunk payloads the test gives as they are stored.
#include <cstdint>
#include <string>
#include <vector>

namespace avibytes {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// Overwrites four bytes at `at` with v, little-endian.
inline void Set32(Bytes& b, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        b.at(at + i) = uint8_t(v >> (8 * i));
}

inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

inline Bytes Chunk(const char* tag, const Bytes& data)
{
    Bytes b(tag, tag + 4);
    Put32(b, uint32_t(data.size()));
    Append(b, data);
    if (data.size() % 2)
        b.push_back(0);
    return b;
}

inline Bytes List(const char* type, const Bytes& contents)
{
    Bytes data(type, type + 4);
    Append(data, contents);
    return Chunk("LIST", data);
}

struct SClipForm
{
    int32_t width = 2;
    int32_t height = 2;         // negative: rows stored from the top
    uint32_t compression = 0;   // 0 none, 1 RLE8
    uint16_t bitCount = 8;
    uint32_t microSecPerFrame = 100000;
    std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    std::vector<Bytes> frames;   // payloads of the "00dc" chunks
    const char* streamType = "vids";
};

inline Bytes BitmapInfo(const SClipForm& s)
{
    Bytes b;
    Put32(b, 40);
    Put32(b, uint32_t(s.width));
    Put32(b, uint32_t(s.height));
    const uint8_t planesAndBits[] = {1, 0, uint8_t(s.bitCount), uint8_t(s.bitCount >> 8)};
    b.insert(b.end(), planesAndBits, planesAndBits + 4);
    Put32(b, s.compression);
    for (int i = 0; i < 3; ++i)
        Put32(b, 0);
    Put32(b, uint32_t(s.palette.size()));
    Put32(b, 0);
    for (uint32_t c : s.palette)
        Put32(b, c);   // stored as blue, green, red, 0: the same bytes as 0x00RRGGBB
    return b;
}

inline Bytes MakeAvi(const SClipForm& s)
{
    Bytes avih;
    Put32(avih, s.microSecPerFrame);
    for (int i = 0; i < 13; ++i)
        Put32(avih, 0);
    Bytes strh(s.streamType, s.streamType + 4);
    for (int i = 0; i < 13; ++i)
        Put32(strh, 0);
    Bytes movi;
    for (const Bytes& f : s.frames)
        Append(movi, Chunk("00dc", f));
    Bytes strl = Chunk("strh", strh);
    Append(strl, Chunk("strf", BitmapInfo(s)));
    Bytes hdrl = Chunk("avih", avih);
    Append(hdrl, List("strl", strl));
    Bytes body{'A', 'V', 'I', ' '};
    Append(body, List("hdrl", hdrl));
    Append(body, List("movi", movi));
    return Chunk("RIFF", body);
}

}   // namespace avibytes
