#pragma once
// JSON text for the console's machine-readable output, written with nlohmann-json. Paths
// and names are bytes, not always UTF-8: every valid UTF-8 sequence is kept as it is and
// every other byte becomes the escape \udcXX (XX its value in hex), the convention that
// Python's surrogateescape reads back to the very bytes.
//
// Every string of such a document goes in through JsonBytes and the document comes out
// through DumpJsonLine, which turns the stand-ins JsonBytes made back into escapes.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// A JSON string standing for these bytes.
nlohmann::ordered_json JsonBytes(std::string_view bytes);

// The document on one line, without a line end.
std::string DumpJsonLine(const nlohmann::ordered_json& document);
