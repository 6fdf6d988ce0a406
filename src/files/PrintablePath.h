#pragma once
// A path as the log and the screen show it: every control character (bytes 0-31 and
// 127: line ends, tabs, escapes; and U+0080..U+009F in UTF-8, bytes C2 80..C2 9F) is shown
// as one '?', so that a file name can neither forge a log line nor steer the terminal. Any
// other byte is kept, so a name without control characters is shown exactly as it is.
#include <string>

std::string PrintablePath(const std::string& path);
