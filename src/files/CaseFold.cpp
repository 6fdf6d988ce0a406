#include "CaseFold.h"

#include "Utf8Sequence.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

// Code points first, first + stride, ... (count of them) fold to themselves plus delta.
struct SFoldRun
{
    uint32_t first;
    uint16_t count;
    uint8_t stride;
    int32_t delta;
};

constexpr SFoldRun kFoldRuns[] = {
#include "CaseFoldTable.inc"
};

char32_t FoldCodePoint(char32_t c)
{
    // The last run starting at or before c is the only one that can hold it.
    const SFoldRun* run = std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), c,
                                           [](char32_t value, const SFoldRun& r) { return value < r.first; });
    if (run == std::begin(kFoldRuns))
        return c;
    --run;
    const uint32_t offset = uint32_t(c) - run->first;
    if (offset % run->stride != 0 || offset / run->stride >= run->count)
        return c;
    return char32_t(int64_t(c) + run->delta);
}

}   // namespace

std::string FoldCase(std::string_view text)
{
    std::string folded;
    folded.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {   // most names are ASCII: no search
            folded += byte >= 'A' && byte <= 'Z' ? char(byte - 'A' + 'a') : char(byte);
            ++at;
            continue;
        }
        char32_t c = 0;
        const size_t length = DecodeUtf8(text, at, c);
        if (length == 0) {
            folded += text[at++];   // not UTF-8: the byte as it is
            continue;
        }
        AppendUtf8(folded, FoldCodePoint(c));
        at += length;
    }
    return folded;
}
