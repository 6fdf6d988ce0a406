#pragma once
// A path as the log and the screen show it: every control character is shown as one '?',
// so that a file name can neither forge a log line nor steer the terminal. Control
// characters are C0 and DEL (bytes 0-31 and 127: line ends, tabs, escapes), C1 in UTF-8
// (U+0080..U+009F, bytes C2 80..C2 9F), and a byte 0x80..0x9F that is no part of a valid
// UTF-8 sequence (a terminal reading Latin-1 takes it for C1). Any other byte is kept, so a
// name without control characters is shown exactly as it is.
#include <string>

std::string PrintablePath(const std::string& path);
