/*
 * Parses an XML text in one forward pass and hands each start tag to a callback, without building
 * a tree. Run goes from one '<' to the next, Markup picks the reader for what stands there, and
 * that reader moves m_pos past it or returns a failure that ends the run. The stack m_open serves
 * the checks of end tags, depth and text outside the root. Tags are reported as they are met, so
 * the callback may have seen some from a document that fails later.
 */
#include "XmlStartTagReader.h"

#include "Utf8Append.h"

#include <cstdint>
#include <optional>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameStart(char c) {
    // char may be signed, and then the bytes of a multi-byte UTF-8 character compare as negative;
    // the cast makes the 0x80 test work.
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || u >= 0x80;
}

// Only delimiters end a name, so digits, '-' and '.' pass, and so do marks such as '&'.
bool IsNameChar(char c) {
    return !IsSpace(c) && c != '/' && c != '>' && c != '=' && c != '"' && c != '\'' && c != '<';
}

// Keeps out zero, most control characters and the surrogates 0xD800 to 0xDFFF, so ParseCharRef
// hands none of them on to be encoded.
bool IsXmlChar(uint32_t cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// "&#N;" / "&#xH;" body (without '&#' and ';') -> code point.
std::optional<uint32_t> ParseCharRef(std::string_view body) {
    unsigned base = 10;
    // Only a small 'x' opens the hexadecimal form; "&#X41;" is read as decimal and fails at the
    // 'X'.
    if (!body.empty() && body[0] == 'x') {
        base = 16;
        body.remove_prefix(1);
    }
    if (body.empty() || body.size() > 8) return std::nullopt;
    uint32_t cp = 0;
    for (char c : body) {
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else return std::nullopt;
        // "x41" gives 4, then 4 * 16 + 1 = 65. As the limit is tested after each digit, cp is at
        // most 0x10FFFF before a step and 0x10FFFFF after it, which fits 32 bits.
        cp = cp * base + d;
        if (cp > 0x10FFFF) return std::nullopt;
    }
    if (!IsXmlChar(cp)) return std::nullopt;
    return cp;
}

}  // namespace

// Rule R5: decodes the references of an attribute value.
std::optional<std::string> DecodeXmlReferences(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out.push_back(raw[i]);
            continue;
        }
        const size_t semi = raw.find(';', i + 1);
        if (semi == std::string_view::npos) return std::nullopt;
        // All up to the next ';' is taken as the reference: in "a & b; c" it is " b", which
        // matches nothing and fails.
        const std::string_view ref = raw.substr(i + 1, semi - i - 1);
        if (ref == "lt") out.push_back('<');
        else if (ref == "gt") out.push_back('>');
        else if (ref == "amp") out.push_back('&');
        else if (ref == "quot") out.push_back('"');
        else if (ref == "apos") out.push_back('\'');
        else if (ref.starts_with('#')) {
            auto cp = ParseCharRef(ref.substr(1));
            if (!cp) return std::nullopt;
            AppendUtf8(out, *cp);
        } else {
            return std::nullopt;
        }
        // Goes on after the ';', so decoded text is not decoded again: "&amp;lt;" gives "&lt;".
        i = semi;
    }
    return out;
}

namespace {

// Serves one Run. It keeps views of the document and a reference to the handler, so both must
// outlive it.
class Parser {
public:
    Parser(std::string_view doc, const XmlStartTagReader::StartTagHandler& handler, size_t maxDepth)
        : m_doc(doc), m_handler(handler), m_maxDepth(maxDepth) {}

    XmlReadResult Run() {
        if (m_doc.starts_with("\xEF\xBB\xBF")) m_pos = 3;  // R1
        while (m_pos < m_doc.size()) {
            const size_t lt = m_doc.find('<', m_pos);
            // With no further '<' the view takes in all the rest, so trailing text is still
            // checked before the loop ends.
            const std::string_view text = m_doc.substr(m_pos, lt == std::string_view::npos ? lt : lt - m_pos);
            if (m_open.empty()) {
                for (size_t i = 0; i < text.size(); ++i)
                    if (!IsSpace(text[i])) return Fail(m_pos + i, "R7: text outside the root element");
            }
            if (lt == std::string_view::npos) break;
            m_pos = lt;
            if (auto r = Markup(); !r.bOk) return r;
        }
        if (!m_open.empty()) return Fail(m_doc.size(), "R6: element not closed");
        if (!m_rootSeen) return Fail(m_doc.size(), "R7: no root element");
        return {};
    }

private:
    // The result outlives the parser and keeps only a view of the rule, so pass string literals.
    XmlReadResult Fail(size_t at, std::string_view rule) { return {false, at, rule}; }
    bool At(std::string_view s) const { return m_doc.substr(m_pos).starts_with(s); }

    // Moves past the next `end`; false when it does not occur.
    bool SkipPast(std::string_view end, size_t from) {
        const size_t at = m_doc.find(end, from);
        if (at == std::string_view::npos) return false;
        m_pos = at + end.size();
        return true;
    }

    void SkipSpace() {
        while (m_pos < m_doc.size() && IsSpace(m_doc[m_pos])) ++m_pos;
    }

    std::string_view Name() {
        const size_t start = m_pos;
        if (m_pos >= m_doc.size() || !IsNameStart(m_doc[m_pos])) return {};
        while (m_pos < m_doc.size() && IsNameChar(m_doc[m_pos])) ++m_pos;
        return m_doc.substr(start, m_pos - start);
    }

    XmlReadResult Markup() {
        const size_t start = m_pos;
        // The search starts behind the opening mark so that the two cannot overlap: "<?>" does not
        // count as closed, nor does "<!-->" below. An XML declaration is skipped here too, its
        // encoding unread.
        if (At("<?")) return SkipPast("?>", m_pos + 2) ? XmlReadResult{} : Fail(start, "R2: processing instruction not closed");
        if (At("<!--")) return SkipPast("-->", m_pos + 4) ? XmlReadResult{} : Fail(start, "R2: comment not closed");
        if (At("<![CDATA[")) {
            if (m_open.empty()) return Fail(start, "R2: CDATA outside the root element");
            return SkipPast("]]>", m_pos + 9) ? XmlReadResult{} : Fail(start, "R2: CDATA not closed");
        }
        if (At("<!DOCTYPE")) return DocType();
        // Has to follow the longer "<!" forms, which it would otherwise catch.
        if (At("<!")) return Fail(start, "R2: unknown markup");
        if (At("</")) return EndTag();
        return StartTag();
    }

    XmlReadResult DocType() {
        const size_t start = m_pos;
        if (m_rootSeen) return Fail(start, "R2: document type after the root element");
        bool inSubset = false;
        char quote = 0;
        // A '>' counts only outside quotes and outside the subset, so in "<!DOCTYPE a [<!ENTITY b
        // '>'>]>" the last one ends the declaration. Entities declared there are not kept, and
        // using one in a value fails under R5.
        for (size_t i = m_pos + 9; i < m_doc.size(); ++i) {
            const char c = m_doc[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                inSubset = true;
            } else if (c == ']') {
                inSubset = false;
            } else if (c == '>' && !inSubset) {
                m_pos = i + 1;
                return {};
            }
        }
        return Fail(start, "R2: document type not closed");
    }

    XmlReadResult EndTag() {
        const size_t start = m_pos;
        m_pos += 2;
        // The name must follow "</" directly, while white space is allowed between it and the '>'.
        const std::string_view name = Name();
        SkipSpace();
        if (name.empty() || m_pos >= m_doc.size() || m_doc[m_pos] != '>') return Fail(start, "R6: malformed end tag");
        if (m_open.empty() || m_open.back() != name) return Fail(start, "R6: end tag does not match the open element");
        m_open.pop_back();
        ++m_pos;
        return {};
    }

    XmlReadResult StartTag() {
        const size_t start = m_pos;
        if (m_open.empty() && m_rootSeen) return Fail(start, "R7: second root element");
        ++m_pos;
        XmlStartTag tag;
        tag.sName = Name();
        if (tag.sName.empty()) return Fail(start, "R3: malformed element name");
        for (;;) {
            // Remembers where the last name or value ended: in a="1"b="2" no space is skipped
            // before b, so the tag is refused. A closing '>' or "/>" needs no space.
            const size_t before = m_pos;
            SkipSpace();
            if (m_pos >= m_doc.size()) return Fail(start, "R3: start tag not closed");
            if (m_doc[m_pos] == '>' || At("/>")) break;
            if (m_pos == before) return Fail(m_pos, "R4: attributes must be separated by white space");
            if (auto r = Attribute(tag); !r.bOk) return r;
        }
        // The loop is left only at '>' or "/>", so a '/' here is sure to have its '>' behind it.
        const bool selfClosing = m_doc[m_pos] == '/';
        m_pos += selfClosing ? 2 : 1;
        m_rootSeen = true;
        // Counted before the tag's own name is pushed: at the root nothing is open, which gives 0
        // + 1 = 1.
        tag.nDepth = m_open.size() + 1;
        // The tag lives only until StartTag returns and its name is a view of the document, so the
        // handler must copy what it keeps.
        if (m_handler) m_handler(tag);
        if (!selfClosing) {
            if (m_open.size() >= m_maxDepth) return Fail(start, "R7: elements nested too deeply");
            m_open.push_back(tag.sName);
        }
        return {};
    }

    XmlReadResult Attribute(XmlStartTag& tag) {
        const size_t start = m_pos;
        const std::string_view name = Name();
        if (name.empty()) return Fail(start, "R4: malformed attribute name");
        SkipSpace();
        if (m_pos >= m_doc.size() || m_doc[m_pos] != '=') return Fail(m_pos, "R4: attribute without '='");
        ++m_pos;
        SkipSpace();
        if (m_pos >= m_doc.size() || (m_doc[m_pos] != '"' && m_doc[m_pos] != '\''))
            return Fail(m_pos, "R4: attribute value not quoted");
        const char quote = m_doc[m_pos];
        const size_t close = m_doc.find(quote, m_pos + 1);
        if (close == std::string_view::npos) return Fail(m_pos, "R4: attribute value not closed");
        const std::string_view raw = m_doc.substr(m_pos + 1, close - m_pos - 1);
        // Tested on the raw text, so "&lt;" stays allowed. It also stops a value whose closing
        // quote is missing when the search ran on into a later tag.
        if (raw.find('<') != std::string_view::npos) return Fail(m_pos, "R4: '<' in attribute value");
        auto value = DecodeXmlReferences(raw);
        if (!value) return Fail(m_pos, "R5: bad reference in attribute value");
        // The pointer is tested, not the text, so an earlier attribute with an empty value counts
        // as given.
        if (tag.Attribute(name)) return Fail(start, "R4: attribute given twice");
        tag.attributes.push_back({std::string(name), std::move(*value)});
        m_pos = close + 1;
        return {};
    }

    std::string_view m_doc;
    const XmlStartTagReader::StartTagHandler& m_handler;
    size_t m_maxDepth;
    size_t m_pos = 0;
    // Names of the open elements, root first, as views of the document; the last one is what the
    // next end tag must match.
    std::vector<std::string_view> m_open;
    bool m_rootSeen = false;
};

}  // namespace

// The pointer reaches into attributes and is good only until that vector changes.
const std::string* XmlStartTag::Attribute(std::string_view name) const {
    for (const auto& a : attributes)
        if (a.sName == name) return &a.sValue;
    return nullptr;
}

XmlReadResult XmlStartTagReader::Read(std::string_view document, const StartTagHandler& onStartTag,
                                       size_t maxDepth) {
    return Parser(document, onStartTag, maxDepth).Run();
}
