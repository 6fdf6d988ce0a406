/*
 * Copies a path byte by byte into a new string, putting one '?' in place of each control
 * character.
 */
#include "PrintablePath.h"

std::string PrintablePath(const std::string& path)
{
    std::string shown;
    shown.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(path[i]);
        // Past the end this is 0, outside 0x80..0x9F, so a lone C2 as last byte is kept.
        const unsigned char next = i + 1 < path.size() ? static_cast<unsigned char>(path[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F) {
            shown += '?';
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            shown += '?';   // U+0080..U+009F: CSI (U+009B) steers a terminal as ESC [ does
            ++i;
        } else {
            shown += path[i];
        }
    }
    return shown;
}
