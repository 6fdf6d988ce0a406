#include "PrintablePath.h"

#include "Utf8Sequence.h"

std::string PrintablePath(const std::string& path)
{
    std::string shown;
    shown.reserve(path.size());
    for (size_t at = 0; at < path.size();) {
        char32_t c = 0;
        size_t length = DecodeUtf8(path, at, c);
        if (length == 0) {   // a stray byte counts by its own value: 0x80-0x9F is C1 to Latin-1
            c = static_cast<unsigned char>(path[at]);
            length = 1;
        }
        if (IsControlCodePoint(c))
            shown += '?';
        else
            shown.append(path, at, length);
        at += length;
    }
    return shown;
}
