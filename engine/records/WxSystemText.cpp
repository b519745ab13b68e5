// A notice's markup, as the messenger writes it (only what is read here):
//   <sysmsg type="revokemsg"><revokemsg> ... <replacemsg>TEXT</replacemsg></revokemsg></sysmsg>
//   <sysmsg type="sysmsgtemplate"><sysmsgtemplate><content_template ...>
//     <template>"$username$" invited "$names$" ...</template>
//     <link_list>
//       <link name="username" ...><memberlist><member><username>U</username>
//         <nickname>N</nickname></member>...</memberlist><separator>S</separator></link>
//     </link_list></content_template></sysmsgtemplate></sysmsg>
// A value is a CDATA section or character data with XML references.
#include "WxSystemText.h"

#include "TextHelpers.h"
#include "XmlStartTagReader.h"

#include <map>
#include <optional>

namespace {

constexpr std::string_view kCdataOpen = "<![CDATA[";
constexpr std::string_view kCdataClose = "]]>";
constexpr std::string_view kDefaultSeparator = ", ";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Runs of white space become one space; none at either end.
std::string Collapsed(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool space = false;
    for (char c : text) {
        if (IsSpace(c)) {
            space = !out.empty();
            continue;
        }
        if (space) out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    return out;
}

// Character data as written (references decoded; a text with an unknown one stays as written).
std::string Decoded(std::string_view text) { return DecodeXmlReferences(text).value_or(std::string(text)); }

// The character data of a stretch of markup: CDATA sections as they stand, other text decoded,
// tags left out (an unclosed one ends the text).
std::string CharacterData(std::string_view markup) {
    std::string out;
    size_t pos = 0;
    while (pos < markup.size()) {
        const size_t lt = markup.find('<', pos);
        out += Decoded(markup.substr(pos, lt == std::string_view::npos ? std::string_view::npos : lt - pos));
        if (lt == std::string_view::npos) break;
        if (markup.substr(lt).starts_with(kCdataOpen)) {
            const size_t from = lt + kCdataOpen.size();
            const size_t to = markup.find(kCdataClose, from);
            if (to == std::string_view::npos) break;
            out.append(markup.substr(from, to - from));
            pos = to + kCdataClose.size();
            continue;
        }
        const size_t gt = markup.find('>', lt);
        if (gt == std::string_view::npos) break;
        pos = gt + 1;
    }
    return out;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The length of a tag of a plain text at pos ("<" or "</", a letter, then up to the first ">"
// outside quotes, with no "<" before it), or 0 when no tag starts there.
size_t TagLengthAt(std::string_view text, size_t pos) {
    size_t at = pos + 1;
    if (at < text.size() && text[at] == '/') ++at;
    if (at >= text.size() || !IsAsciiLetter(text[at])) return 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '>') return at + 1 - pos;
        if (c == '<') return 0;
        if (c == '"' || c == '\'') {
            at = text.find(c, at + 1);
            if (at == std::string_view::npos) return 0;
        }
    }
    return 0;
}

// A plain text with its tags left out and their words kept (an inline link reads as its words);
// a "<" that opens no tag stays.
std::string WithoutTags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;  // the text before it is in out
    for (size_t lt = text.find('<'); lt != std::string_view::npos; lt = text.find('<', lt)) {
        const size_t tag = TagLengthAt(text, lt);
        if (tag == 0) {
            ++lt;
            continue;
        }
        out.append(text.substr(copied, lt - copied));
        copied = lt += tag;
    }
    out.append(text.substr(copied));
    return out;
}

// The start of the first start tag of `name` at or after `from` ("<link" does not match
// "<link_list"), or npos.
size_t FindStartTag(std::string_view markup, std::string_view name, size_t from = 0) {
    const std::string open = std::string("<").append(name);
    for (size_t at = markup.find(open, from); at != std::string_view::npos; at = markup.find(open, at + 1)) {
        const size_t after = at + open.size();
        if (after < markup.size() && (IsSpace(markup[after]) || markup[after] == '>' || markup[after] == '/')) return at;
    }
    return std::string_view::npos;
}

struct Element {
    std::string_view startTag;  // "<name ...>"
    std::string_view content;   // between the start and the end tag
    size_t end = 0;             // just past the end tag
};

// The first element of `name` at or after `from`; nothing when it is not closed.
std::optional<Element> FindElement(std::string_view markup, std::string_view name, size_t from = 0) {
    const size_t at = FindStartTag(markup, name, from);
    if (at == std::string_view::npos) return std::nullopt;
    const size_t gt = markup.find('>', at);
    if (gt == std::string_view::npos) return std::nullopt;
    Element e;
    e.startTag = markup.substr(at, gt + 1 - at);
    if (e.startTag.ends_with("/>")) {
        e.end = gt + 1;
        return e;
    }
    const std::string close = "</" + std::string(name) + ">";
    const size_t to = markup.find(close, gt + 1);
    if (to == std::string_view::npos) return std::nullopt;
    e.content = markup.substr(gt + 1, to - gt - 1);
    e.end = to + close.size();
    return e;
}

// The text of the first element of `name`, white space collapsed; empty when it is missing.
std::string ElementText(std::string_view markup, std::string_view name) {
    const auto e = FindElement(markup, name);
    return e ? Collapsed(CharacterData(e->content)) : std::string();
}

// The value of the start tag's attribute `name`, decoded.
std::string AttributeOf(std::string_view startTag, std::string_view name) {
    const std::string open = std::string(" ").append(name).append("=\"");
    const size_t at = startTag.find(open);
    if (at == std::string_view::npos) return {};
    const size_t from = at + open.size();
    const size_t to = startTag.find('"', from);
    return to == std::string_view::npos ? std::string() : Decoded(startTag.substr(from, to - from));
}

// The names a link lists (each member's nickname, else its user name), joined by its separator;
// a link without members gives its plain text.
std::string LinkText(std::string_view link) {
    std::string separator = ElementText(link, "separator");
    if (separator.empty()) separator = kDefaultSeparator;
    std::string names;
    size_t count = 0;
    for (auto member = FindElement(link, "member"); member && count < kWxNoticeMaxNames;
         member = FindElement(link, "member", member->end), ++count) {
        std::string name = ElementText(member->content, "nickname");
        if (name.empty()) name = ElementText(member->content, "username");
        if (name.empty()) continue;
        if (!names.empty()) names += separator;
        names += name;
    }
    return count > 0 ? names : ElementText(link, "plain");
}

// The template with each "$name$" field filled from the link of that name, in one pass (a
// filled-in name is never read as a field), the result cut at kWxNoticeMaxBytes.
std::string FilledTemplate(std::string_view text, std::string_view markup) {
    std::map<std::string, std::string, std::less<>> fields;
    size_t links = 0;
    for (auto link = FindElement(markup, "link"); link && links < kWxNoticeMaxLinks; link = FindElement(markup, "link", link->end), ++links) {
        std::string name = AttributeOf(link->startTag, "name");
        if (!name.empty()) fields.try_emplace(std::move(name), LinkText(link->content));
    }
    std::string out;
    size_t pos = 0;
    while (pos < text.size() && out.size() < kWxNoticeMaxBytes) {
        const size_t open = text.find('$', pos);
        const size_t close = open == std::string_view::npos ? open : text.find('$', open + 1);
        if (close == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        const auto field = fields.find(text.substr(open + 1, close - open - 1));
        if (field == fields.end()) {
            out.append(text.substr(pos, close - pos));  // the second '$' may open a field
            pos = close;
            continue;
        }
        out.append(text.substr(pos, open - pos)).append(field->second);
        pos = close + 1;
    }
    out.resize(Utf8CutLength(out, kWxNoticeMaxBytes));  // not inside a character
    return out;
}

}  // namespace

std::string WxReadableSystemText(std::string_view stored) {
    const size_t at = stored.find("<sysmsg");
    if (at == std::string_view::npos) return WithoutTags(stored);
    const std::string_view markup = stored.substr(at);
    if (std::string recalled = ElementText(markup, "replacemsg"); !recalled.empty()) return recalled;
    if (std::string text = ElementText(markup, "template"); !text.empty()) return FilledTemplate(text, markup);
    return Collapsed(CharacterData(markup));
}
