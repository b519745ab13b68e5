// XmlStartTagReader: a small, bounded XML reader for the engine's resource files. It reports
// every start tag (name and attributes) in document order and checks that the document is
// well-formed as far as that needs; text, comments, processing instructions, CDATA and the
// document type are skipped. Owns nothing beyond its result; stateless, any thread.
//
// Rules (each failure names its rule):
//  R1  An optional UTF-8 byte-order mark may open the document.
//  R2  "<?" ... "?>", "<!--" ... "-->" and "<![CDATA[" ... "]]>" must be closed; CDATA only
//      inside an element; "<!DOCTYPE" ... ">" (with an optional "[...]" subset) only before it.
//  R3  A start tag is "<" name, attributes, optional "/", ">". A name starts with a letter,
//      '_', ':' or a byte >= 0x80 and goes on up to white space, '/', '>', '=' or a quote.
//  R4  An attribute is name, optional white space, "=", optional white space, and a value in
//      double or single quotes without '<'; the same name twice in one tag is an error.
//  R5  In values, the references &lt; &gt; &amp; &quot; &apos; &#N; and &#xH; are decoded
//      (to UTF-8); any other "&" is an error.
//  R6  An end tag "</" name ">" must close the innermost open element.
//  R7  Exactly one root element; outside it only white space; nesting at most the depth limit
//      (kMaxDepth unless the caller sets another).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct XmlAttribute {
    std::string sName;
    std::string sValue;
};

struct XmlStartTag {
    std::string_view sName;
    std::vector<XmlAttribute> attributes;
    size_t nDepth = 0;  // 1 for the root element, 2 for its children, ...
    // Value of the named attribute, or null when the tag has none of that name.
    const std::string* Attribute(std::string_view name) const;
};

struct [[nodiscard]] XmlReadResult {
    bool bOk = true;
    size_t nOffset = 0;      // byte offset of the failure
    std::string_view sRule;  // "R1".."R7" with a short reason; empty on success
};

// Rule R5 over a text: the references decoded; nothing when one is not among them.
std::optional<std::string> DecodeXmlReferences(std::string_view raw);

class XmlStartTagReader {
public:
    static constexpr size_t kMaxDepth = 256;
    using StartTagHandler = std::function<void(const XmlStartTag&)>;

    // Calls onStartTag for each start tag in document order, up to the first failure.
    static XmlReadResult Read(std::string_view document, const StartTagHandler& onStartTag,
                              size_t maxDepth = kMaxDepth);
};
