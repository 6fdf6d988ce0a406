#include "JsonText.h"

#include <vector>

namespace {

// Whether nlohmann may write s itself: valid UTF-8 (it refuses anything else) without a
// NUL byte (so that the placeholders below are the only strings it writes as "\u0000...").
bool WritesAsItIs(const std::string& s)
{
    for (size_t at = 0; at < s.size();) {
        const size_t length = Utf8SequenceLength(s, at);
        if (length == 0 || s[at] == '\0')
            return false;
        at += length;
    }
    return true;
}

// A copy of value in which every string nlohmann could not write is a placeholder:
// NUL and its index in literals, where the string's own literal waits.
template <class Json>
Json WithPlaceholders(const Json& value, std::vector<std::string>& literals)
{
    const auto hold = [&literals](const std::string& s) {
        if (WritesAsItIs(s))
            return s;
        literals.push_back(JsonStringLiteral(s));
        std::string placeholder(1, '\0');
        placeholder += std::to_string(literals.size() - 1);
        return placeholder;
    };
    if (value.is_string())
        return Json(hold(value.template get_ref<const std::string&>()));
    if (value.is_array()) {
        Json copy = Json::array();
        for (const Json& item : value)
            copy.push_back(WithPlaceholders(item, literals));
        return copy;
    }
    if (value.is_object()) {
        Json copy = Json::object();
        for (auto item = value.begin(); item != value.end(); ++item)
            copy[hold(item.key())] = WithPlaceholders(item.value(), literals);
        return copy;
    }
    return value;
}

template <class Json>
std::string Write(const Json& value)
{
    std::vector<std::string> literals;
    const std::string text = WithPlaceholders(value, literals).dump();
    if (literals.empty())
        return text;
    // Each placeholder stands as "\u0000" + digits + '"' right after its opening quote.
    static const std::string kMark = "\"\\u0000";
    std::string out;
    size_t from = 0;
    for (size_t at = text.find(kMark); at != std::string::npos; at = text.find(kMark, from)) {
        const size_t digits = at + kMark.size();
        const size_t close = text.find('"', digits);
        out.append(text, from, at - from);
        out += literals[std::stoul(text.substr(digits, close - digits))];
        from = close + 1;
    }
    out.append(text, from, std::string::npos);
    return out;
}

void AppendEscape(std::string& out, const char* form, unsigned value)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, form, value);
    out += escape;
}

}   // namespace

size_t Utf8SequenceLength(const std::string& text, size_t at)
{
    const auto byte = [&](size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u; };
    const unsigned lead = byte(0);
    const auto follows = [&](size_t i, unsigned low, unsigned high) { return byte(i) >= low && byte(i) <= high; };
    if (lead < 0x80)
        return at < text.size() ? 1 : 0;
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF;   // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    if (length == 0 || !follows(1, low, high))
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (!follows(i, 0x80, 0xBF))
            return 0;
    return length;
}

std::string JsonStringLiteral(const std::string& bytes)
{
    std::string out = "\"";
    for (size_t at = 0; at < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[at]);
        const size_t length = Utf8SequenceLength(bytes, at);
        if (length == 0) {
            AppendEscape(out, "\\u%04x", 0xDC00u + c);   // a byte no sequence holds
        } else if (length > 1) {
            out.append(bytes, at, length);
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            static const char kShort[] = "btnvfr";   // \b \t \n, then \f \r as JSON has them
            if (c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r')
                out += '\\', out += kShort[c - '\b'];
            else
                AppendEscape(out, "\\u%04x", c);
        } else {
            out += char(c);
        }
        at += length == 0 ? 1 : length;
    }
    return out + "\"";
}

std::string JsonText(const nlohmann::json& value) { return Write(value); }
std::string JsonText(const nlohmann::ordered_json& value) { return Write(value); }
