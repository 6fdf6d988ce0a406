/*
 * Decodes and encodes UTF-8 by bit arithmetic, and scans text for control characters by decoding
 * it step by step. The decoder answers a bad sequence with 0 and leaves codePoint untouched, so
 * its caller decides how far to move on.
 */
#include "Utf8Sequence.h"

size_t DecodeUtf8(std::string_view text, size_t at, char32_t& codePoint)
{
    // Read without a bounds check: at must be below text.size().
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // The lead byte gives the length and the lowest code point that length may carry.
    size_t length = 0;
    char32_t value = 0, lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = value << 6 | (next & 0x3F);
    }
    // E0 80 80 has the right shape but yields 0, below 0x800, so it is refused.
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        // U+00E9 becomes C3 A9: the top five bits, then the low six.
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool HasControlCharacter(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        char32_t c = 0;
        const size_t length = DecodeUtf8(text, at, c);
        if (length == 0)
            c = static_cast<unsigned char>(text[at]);   // a stray byte: its own value
        if (IsControlCodePoint(c))
            return true;
        // After a bad sequence only one byte is passed, so the next byte is still tried as a lead.
        at += length == 0 ? 1 : length;
    }
    return false;
}
