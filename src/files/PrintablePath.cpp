#include "PrintablePath.h"

std::string PrintablePath(const std::string& path)
{
    std::string shown = path;
    for (char& c : shown) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '?';
    }
    return shown;
}
