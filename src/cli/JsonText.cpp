#include "JsonText.h"

#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0 when the byte there starts none
// (overlong forms, surrogates and code points past U+10FFFF are not valid).
size_t Utf8Length(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;   // the bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    if (length == 0 || at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

}   // namespace

// The stand-ins: a stray byte becomes the six characters \udcXX, and a backslash of the
// bytes becomes two, so that after the dump (which doubles every backslash) a stand-in is
// the only "\\u" that follows an odd run of backslashes.
nlohmann::ordered_json JsonBytes(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = Utf8Length(bytes, i);
        if (length == 0) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\udc%02x", static_cast<unsigned char>(bytes[i]));
            text += escape;
            ++i;
        } else if (bytes[i] == '\\') {
            text += "\\\\";
            ++i;
        } else {
            text.append(bytes.substr(i, length));
            i += length;
        }
    }
    return text;
}

// In the dump, a backslash of the bytes stands as four backslashes and a stand-in as two
// before its "udcXX"; every other escape the dump writes is one backslash and a letter.
std::string DumpJsonLine(const nlohmann::ordered_json& document)
{
    const std::string dumped = document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
    std::string out;
    out.reserve(dumped.size());
    for (size_t i = 0; i < dumped.size(); ++i) {
        if (dumped[i] != '\\' || i + 1 >= dumped.size() || dumped[i + 1] != '\\') {
            out += dumped[i];
            if (dumped[i] == '\\' && i + 1 < dumped.size())
                out += dumped[++i];   // an escape of the dump's own: kept whole
            continue;
        }
        if (dumped.compare(i, 4, "\\\\\\\\") == 0) {
            out += "\\\\";   // a backslash of the bytes
            i += 3;
        } else {
            out += '\\';   // a stand-in's escape
            i += 1;
        }
    }
    return out;
}
