#pragma once
// Reading and writing UTF-8 one code point at a time, for the places that must tell a
// character from a stray byte (file names are bytes: any of them may be invalid UTF-8).
#include <cstddef>
#include <string>
#include <string_view>

// The length (1 to 4) of the valid UTF-8 sequence that starts at text[at], with its code
// point in codePoint; 0 when the byte there starts none (a continuation byte, an overlong
// form, a surrogate, a code point past U+10FFFF, or a sequence cut short).
size_t DecodeUtf8(std::string_view text, size_t at, char32_t& codePoint);

// Appends codePoint (at most U+10FFFF, no surrogate) as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

// Whether a code point is a control character: C0 (U+0000-U+001F), DEL (U+007F) or C1
// (U+0080-U+009F). CSI (U+009B) steers a terminal as ESC [ does.
constexpr bool IsControlCodePoint(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Whether text holds a control character: a valid sequence of one, or a byte that is no
// part of a valid sequence and has a control character's value (0x80-0x9F), which a
// terminal reading Latin-1 takes for C1.
bool HasControlCharacter(std::string_view text);
