/*
 * Rebuilds the folder part of a path below its root, component by component, and gives up at the
 * first "..".
 */
#include "TreePath.h"

bool TreeSubfolder(const std::string& path, size_t rootLength, std::string& subfolder)
{
    subfolder.clear();
    const size_t end = path.rfind('/');   // the name after it is the file's own
    if (end == std::string::npos || end < rootLength)
        return true;
    // With rootLength 3, "in/day1//./x.wav" is cut into "day1", "" and ".", which leaves "day1/".
    for (size_t at = rootLength; at <= end;) {
        const size_t slash = path.find('/', at);
        const std::string component = path.substr(at, slash - at);
        at = slash + 1;
        if (component == "..") {
            subfolder.clear();
            return false;
        }
        if (!component.empty() && component != ".")
            subfolder += component + '/';
    }
    return true;
}
