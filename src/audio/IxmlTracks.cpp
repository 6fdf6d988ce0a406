#include "IxmlTracks.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr size_t kNone = std::string_view::npos;

// How deep elements may nest, and how many of those the track list is read from may be
// kept: a recorder's document nests a few levels and lists a few dozen tracks, a hostile
// one must not make us keep megabytes of records.
constexpr size_t kMaxDepth = 256;
constexpr size_t kMaxElements = 16384;

// One element of those the track list is read from (the root, its TRACK_LISTs, their
// TRACK and TRACK_COUNT elements, the tracks' INTERLEAVE_INDEX and NAME), in the order of
// their start tags.
struct SElement
{
    std::string_view name;
    int parent = -1;           // index of the enclosing element's record; -1 for the root
    bool empty = false;        // <NAME/>: no content to edit
    size_t tagBegin = 0;       // its '<'
    size_t contentBegin = 0;   // after its start tag's '>'
    size_t contentEnd = 0;     // its end tag's '<'
    size_t end = 0;            // after its end tag's '>'
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool StartsAt(std::string_view text, size_t at, std::string_view what)
{
    return text.compare(at, what.size(), what) == 0;
}

// The element name at `at`, which ends at white space, '/' or '>'; empty when there is none.
std::string_view NameAt(std::string_view doc, size_t at)
{
    size_t end = at;
    while (end < doc.size() && !IsSpace(doc[end]) && doc[end] != '/' && doc[end] != '>' && doc[end] != '<')
        ++end;
    return doc.substr(at, end - at);
}

// The index of the '>' that ends the declaration at `at` ("<!DOCTYPE ... [ ... ]>"), kNone when
// it is left open.
size_t DeclarationEnd(std::string_view doc, size_t at)
{
    int depth = 0;
    for (size_t i = at; i < doc.size(); ++i) {
        const char c = doc[i];
        if (c == '"' || c == '\'') {
            i = doc.find(c, i + 1);
            if (i == kNone)
                return kNone;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == '>' && depth <= 0) {
            return i;
        }
    }
    return kNone;
}

// The end of the start tag whose name ends at `at`: the index of its '>', with `empty` set
// for "/>"; kNone when the tag is left open or holds a '<' outside its quoted values.
size_t StartTagEnd(std::string_view doc, size_t at, bool& empty)
{
    for (size_t i = at; i < doc.size(); ++i) {
        const char c = doc[i];
        if (c == '"' || c == '\'') {
            i = doc.find(c, i + 1);
            if (i == kNone)
                return kNone;
        } else if (c == '<') {
            return kNone;
        } else if (c == '>') {
            empty = doc[i - 1] == '/';
            return i;
        }
    }
    return kNone;
}

// The elements the track list is read from, in the order of their start tags. False when
// the document does not nest or leaves something open, holds anything but white space
// around its root (NULs after it: recorders pad the chunk with them), nests deeper than
// kMaxDepth or has more than kMaxElements of those elements.
class CElementScanner
{
public:
    explicit CElementScanner(std::string_view doc) : m_doc(doc) {}
    bool Scan(std::vector<SElement>& elements);

private:
    // Steps over the markup at m_at that is not an element's tag; false when it is left open.
    bool SkipMarkup();
    bool StartTag(std::vector<SElement>& elements);
    bool EndTag(std::vector<SElement>& elements);

    std::string_view m_doc;
    size_t m_at = 0;
    struct SOpen
    {
        std::string_view name;
        int record;   // -1: an element the track list is not read from
    };
    // Whether an element named name, opened where m_open says, is one to keep.
    bool IsKept(const std::vector<SElement>& elements, std::string_view name) const;

    std::vector<SOpen> m_open;   // the elements whose end tag is still to come
    bool m_rootSeen = false;
    bool m_rootDone = false;
};

bool CElementScanner::Scan(std::vector<SElement>& elements)
{
    if (StartsAt(m_doc, 0, "\xEF\xBB\xBF"))
        m_at = 3;
    while (m_at < m_doc.size()) {
        const char c = m_doc[m_at];
        if (c != '<') {
            if (m_open.empty() && !IsSpace(c) && !(m_rootDone && c == '\0'))
                return false;
            m_at = m_open.empty() ? m_at + 1 : std::min(m_doc.find('<', m_at), m_doc.size());
            continue;
        }
        bool ok = true;
        if (StartsAt(m_doc, m_at, "<?") || StartsAt(m_doc, m_at, "<!"))
            ok = SkipMarkup();
        else if (StartsAt(m_doc, m_at, "</"))
            ok = EndTag(elements);
        else
            ok = StartTag(elements);
        if (!ok)
            return false;
    }
    return m_rootDone && m_open.empty();
}

bool CElementScanner::SkipMarkup()
{
    size_t end = kNone;
    if (StartsAt(m_doc, m_at, "<?")) {
        end = m_doc.find("?>", m_at + 2);
        end = end == kNone ? kNone : end + 2;
    } else if (StartsAt(m_doc, m_at, "<!--")) {
        end = m_doc.find("-->", m_at + 4);
        end = end == kNone ? kNone : end + 3;
    } else if (StartsAt(m_doc, m_at, "<![CDATA[")) {
        if (m_open.empty())
            return false;
        end = m_doc.find("]]>", m_at + 9);
        end = end == kNone ? kNone : end + 3;
    } else if (!m_rootSeen) {   // a document type declaration stands before the root
        end = DeclarationEnd(m_doc, m_at + 2);
        end = end == kNone ? kNone : end + 1;
    }
    if (end == kNone)
        return false;
    m_at = end;
    return true;
}

bool CElementScanner::IsKept(const std::vector<SElement>& elements, std::string_view name) const
{
    if (m_open.empty())
        return true;   // the root
    const int parent = m_open.back().record;
    if (parent < 0)
        return false;
    const std::string_view parentName = elements[size_t(parent)].name;
    switch (m_open.size()) {
    case 1: return name == "TRACK_LIST";
    case 2: return parentName == "TRACK_LIST" && (name == "TRACK" || name == "TRACK_COUNT");
    case 3: return parentName == "TRACK" && (name == "INTERLEAVE_INDEX" || name == "NAME");
    default: return false;
    }
}

bool CElementScanner::StartTag(std::vector<SElement>& elements)
{
    SElement element;
    element.name = NameAt(m_doc, m_at + 1);
    if (element.name.empty() || m_rootDone || m_open.size() >= kMaxDepth)
        return false;
    const size_t close = StartTagEnd(m_doc, m_at + 1 + element.name.size(), element.empty);
    if (close == kNone)
        return false;
    int record = -1;
    if (IsKept(elements, element.name)) {
        if (elements.size() >= kMaxElements)
            return false;
        element.parent = m_open.empty() ? -1 : m_open.back().record;
        element.tagBegin = m_at;
        element.contentBegin = element.contentEnd = close + 1;
        element.end = close + 1;
        record = int(elements.size());
        elements.push_back(element);
    }
    m_rootSeen = true;
    if (element.empty)
        m_rootDone = m_open.empty();
    else
        m_open.push_back({element.name, record});
    m_at = close + 1;
    return true;
}

bool CElementScanner::EndTag(std::vector<SElement>& elements)
{
    const std::string_view name = NameAt(m_doc, m_at + 2);
    size_t close = m_at + 2 + name.size();
    while (close < m_doc.size() && IsSpace(m_doc[close]))
        ++close;
    if (m_open.empty() || close >= m_doc.size() || m_doc[close] != '>' || m_open.back().name != name)
        return false;
    if (m_open.back().record >= 0) {
        SElement& element = elements[size_t(m_open.back().record)];
        element.contentEnd = m_at;
        element.end = close + 1;
    }
    m_open.pop_back();
    m_rootDone = m_open.empty();
    m_at = close + 1;
    return true;
}

// Appends the UTF-8 form of a character reference's code point; false for one that no
// document may hold.
bool AppendCodePoint(std::string& out, uint32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | code >> 18);
        out += char(0x80 | (code >> 12 & 0x3F));
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
    return true;
}

// The entity or character reference at text[0] ('&') appended; returns its length, 0 when it
// is none that XML defines (the '&' then stands for itself).
size_t AppendReference(std::string& out, std::string_view text)
{
    const size_t semicolon = text.find(';');
    if (semicolon == kNone || semicolon > 12)
        return 0;
    const std::string_view name = text.substr(1, semicolon - 1);
    static const std::pair<std::string_view, char> kNamed[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''},
    };
    for (const auto& [entity, c] : kNamed) {
        if (name == entity) {
            out += c;
            return semicolon + 1;
        }
    }
    if (name.size() < 2 || name[0] != '#')
        return 0;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    uint32_t code = 0;
    for (char c : digits) {
        const int digit = c >= '0' && c <= '9' ? c - '0'
            : hex && c >= 'a' && c <= 'f'      ? c - 'a' + 10
            : hex && c >= 'A' && c <= 'F'      ? c - 'A' + 10
                                               : -1;
        if (digit < 0 || code > 0x10FFFF)
            return 0;
        code = code * (hex ? 16 : 10) + uint32_t(digit);
    }
    return !digits.empty() && AppendCodePoint(out, code) ? semicolon + 1 : 0;
}

// The character data of an element's content: references decoded, CDATA sections taken as
// they are, comments left out, white space trimmed at both ends. Empty when the content
// holds an element.
std::string TextOf(std::string_view content)
{
    std::string text;
    for (size_t i = 0; i < content.size();) {
        // The scanner has checked that sections and comments end; a text that says
        // otherwise is taken as no text rather than trusted.
        if (StartsAt(content, i, "<![CDATA[")) {
            const size_t end = content.find("]]>", i);
            if (end == kNone)
                return std::string();
            text.append(content.substr(i + 9, end - i - 9));
            i = end + 3;
        } else if (StartsAt(content, i, "<!--")) {
            const size_t end = content.find("-->", i);
            if (end == kNone)
                return std::string();
            i = end + 3;
        } else if (content[i] == '<') {
            return std::string();
        } else if (content[i] == '&') {
            const size_t length = AppendReference(text, content.substr(i));
            text += length == 0 ? "&" : "";
            i += length == 0 ? 1 : length;
        } else {
            text += content[i++];
        }
    }
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A channel index: decimal digits from 1 to 65535; 0 for anything else.
int IndexOf(const std::string& text)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const int value = std::stoi(text);
    return value <= 65535 ? value : 0;
}

// The first child of element `parent` named `name`, or -1. Its descendants follow it.
int FindChild(const std::vector<SElement>& elements, int parent, std::string_view name)
{
    const size_t end = elements[size_t(parent)].end;
    for (size_t i = size_t(parent) + 1; i < elements.size() && elements[i].tagBegin < end; ++i) {
        if (elements[i].parent == parent && elements[i].name == name)
            return int(i);
    }
    return -1;
}

}   // namespace

void CIxmlTracks::Clear()
{
    m_document.clear();
    m_hasTrackList = false;
    m_hasCount = false;
    m_tracks.clear();
}

bool CIxmlTracks::Parse(std::string_view document)
{
    Clear();
    m_document.assign(document);
    std::vector<SElement> elements;
    if (!CElementScanner(m_document).Scan(elements))
        return false;
    const int list = FindChild(elements, 0, "TRACK_LIST");
    if (list < 0)
        return true;
    for (size_t i = size_t(list) + 1; i < elements.size(); ++i) {
        if (elements[i].parent == 0 && elements[i].name == "TRACK_LIST")
            return false;   // two lists: which one tells the tracks is anyone's guess
    }
    const std::string_view doc = m_document;
    const auto content = [&](int i) {
        const SElement& e = elements[size_t(i)];
        return doc.substr(e.contentBegin, e.contentEnd - e.contentBegin);
    };
    const int count = FindChild(elements, list, "TRACK_COUNT");
    m_hasCount = count >= 0 && !elements[size_t(count)].empty;
    if (m_hasCount)
        m_countText = {elements[size_t(count)].contentBegin, elements[size_t(count)].contentEnd};
    const size_t listContent = elements[size_t(list)].contentBegin;
    for (size_t i = size_t(list) + 1; i < elements.size(); ++i) {
        const SElement& e = elements[i];
        if (e.parent != list || e.name != "TRACK")
            continue;
        STrack track;
        track.element = {e.tagBegin, e.end};
        while (track.element.begin > listContent && IsSpace(doc[track.element.begin - 1]))
            --track.element.begin;
        const int interleave = e.empty ? -1 : FindChild(elements, int(i), "INTERLEAVE_INDEX");
        if (interleave >= 0 && !elements[size_t(interleave)].empty) {
            track.interleave = IndexOf(TextOf(content(interleave)));
            track.interleaveText = {elements[size_t(interleave)].contentBegin, elements[size_t(interleave)].contentEnd};
        }
        const int name = e.empty ? -1 : FindChild(elements, int(i), "NAME");
        if (name >= 0)
            track.name = TextOf(content(name));
        m_tracks.push_back(track);
    }
    m_hasTrackList = true;
    return true;
}

const CIxmlTracks::STrack* CIxmlTracks::Find(int index) const
{
    for (const STrack& track : m_tracks) {
        if (index > 0 && track.interleave == index)
            return &track;
    }
    return nullptr;
}

std::string CIxmlTracks::GetName(int index) const
{
    const STrack* track = Find(index);
    return track != nullptr ? track->name : std::string();
}

std::string CIxmlTracks::ForChannel(int index) const
{
    if (!m_hasTrackList)
        return m_document;
    const STrack* kept = Find(index);
    std::vector<std::pair<SSpan, std::string_view>> edits;
    if (m_hasCount)
        edits.push_back({m_countText, kept != nullptr ? "1" : "0"});
    for (const STrack& track : m_tracks) {
        if (&track == kept)
            edits.push_back({track.interleaveText, "1"});
        else
            edits.push_back({track.element, ""});
    }
    std::sort(edits.begin(), edits.end(), [](const auto& a, const auto& b) { return a.first.begin < b.first.begin; });
    std::string out;
    out.reserve(m_document.size() + 1);
    size_t at = 0;
    for (const auto& [span, text] : edits) {
        out.append(m_document, at, span.begin - at);
        out.append(text);
        at = span.end;
    }
    out.append(m_document, at, std::string::npos);
    return out;
}
