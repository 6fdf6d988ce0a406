#pragma once
// JSON text whose strings may hold any bytes, as file names do. A string that is valid
// UTF-8 is written as it is; one that is not keeps every byte: each valid sequence as it
// is, each other byte B as the escape \udcXX (XX = B in hex, from 80 to ff): the
// convention of Python's "surrogateescape", so that
//     json.loads(line)["path"].encode("utf-8", "surrogateescape")
// gives the name's bytes back. The documents are built with nlohmann-json as usual, the
// raw bytes put into their strings; only the writing goes through here.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// The value on one line, without a newline: nlohmann's compact form (non-ASCII text as
// UTF-8, control characters escaped), the strings written as said above, object keys too.
std::string JsonText(const nlohmann::json& value);
std::string JsonText(const nlohmann::ordered_json& value);

// The same in the other form callers use: a string value standing for the bytes (here the
// bytes themselves), and a document's line.
inline nlohmann::ordered_json JsonBytes(std::string_view bytes) { return std::string(bytes); }
inline std::string DumpJsonLine(const nlohmann::ordered_json& document) { return JsonText(document); }

// One string as a JSON string literal, quotes included.
std::string JsonStringLiteral(const std::string& bytes);

// The length of the valid UTF-8 sequence at text[at] (1 to 4), or 0 when the byte there
// begins none: a stray continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF or a sequence cut short.
size_t Utf8SequenceLength(const std::string& text, size_t at);
