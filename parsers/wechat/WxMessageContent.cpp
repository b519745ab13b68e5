/*
 * Finds fixed marks in a message text and cuts out the values between them, without building an
 * XML tree, so a broken text costs a value and raises no error. Most searches go through Between;
 * the extractors return owned copies of its views, and the content builders write them to
 * node.sContent. GuessWxMessageType supplies a kind where none is reliable, and BuildLinkContent
 * may refine a link into a red packet or a file. The last functions form the relative media paths
 * from a chat table's digits and a local id.
 */
#include "WxMessageContent.h"

#include "TextHelpers.h"

#include <array>

namespace {

bool Has(std::string_view text, std::string_view mark) { return text.find(mark) != std::string_view::npos; }

// The text after the first `open` up to the next `close`; nothing when either is missing or the
// value is empty.
std::optional<std::string_view> Between(std::string_view text, std::string_view open, std::string_view close) {
    // Only the first `open` is tried, and `close` is searched after it. For "<des>ab</des>" the
    // value runs from 5 to 7, giving "ab"; an empty first element yields nothing even if a later
    // one is filled.
    const size_t at = text.find(open);
    if (at == std::string_view::npos) return std::nullopt;
    const size_t from = at + open.size();
    const size_t to = text.find(close, from);
    if (to == std::string_view::npos || to == from) return std::nullopt;
    return text.substr(from, to - from);
}

// The text after the first `open` up to the first double quote followed by a space.
std::optional<std::string_view> AttributeBeforeSpace(std::string_view text, std::string_view open) {
    // A quote not followed by a space stays in the value: label="a"b" x gives a"b.
    return Between(text, open, "\" ");
}

// Copies the view, so the result may outlive the message text.
std::optional<std::string> Owned(std::optional<std::string_view> v) {
    if (!v) return std::nullopt;
    return std::string(*v);
}

// A CDATA form first, then the plain element; empty when neither gives a value.
std::string_view ElementValue(std::string_view text, std::string_view name) {
    const std::string open = std::string("<").append(name).append(">");
    const std::string close = std::string("</").append(name).append(">");
    // Tried first because the plain search below would also match a CDATA element and return its
    // wrapper as part of the value.
    if (auto v = Between(text, open + "<![CDATA[", "]]>" + close)) return *v;
    if (auto v = Between(text, open, close)) return *v;
    return {};
}

constexpr std::string_view kTitleCdataOpen = "<title><![CDATA[";
constexpr std::string_view kTitleCdataClose = "]]></title>";

// The link title: the CDATA form when both its marks occur (the first close after the first
// open; an empty value is no title), else the plain element.
std::optional<std::string_view> LinkTitle(std::string_view text) {
    if (Has(text, kTitleCdataOpen) && Has(text, kTitleCdataClose)) return Between(text, kTitleCdataOpen, kTitleCdataClose);
    return Between(text, "<title>", "</title>");
}

// The longest extension kept from a title; longer ones name no file.
constexpr size_t kMaxExtensionBytes = 16;

}  // namespace

int32_t WxContactKindOfName(std::string_view userName) {
    // Tested before the group mark, so a "gh_" name stays official even if it holds "@chatroom".
    // The bare "gh_" falls through to a person.
    if (userName.size() > 3 && userName.starts_with("gh_")) return wxcontact::kOfficial;
    if (Has(userName, "@chatroom")) return wxcontact::kGroup;
    return wxcontact::kPerson;
}

// The tests check only that the marks occur, not where, so their order settles mixed texts: a
// title pair together with "<emoji" makes a link. System kinds, red packets and files are never
// returned.
int32_t GuessWxMessageType(std::string_view text) {
    if ((Has(text, kTitleCdataOpen) && Has(text, kTitleCdataClose)) || (Has(text, "<title>") && Has(text, "</title>")))
        return wxkind::kLink;
    if (Has(text, "<duration>") && Has(text, "</duration>")) return wxkind::kCall;
    if (Has(text, "<location") && Has(text, "label=\"")) return wxkind::kLocation;
    if (Has(text, "alias=\"") && Has(text, "username=\"")) return wxkind::kCard;
    if (Has(text, "<voicemsg")) return wxkind::kVoice;
    if (Has(text, "<videomsg")) return wxkind::kVideo;
    if (Has(text, "<emoji")) return wxkind::kSticker;
    if (Has(text, "<msg>") && Has(text, "<img")) return wxkind::kPicture;
    return wxkind::kText;
}

std::optional<std::string> ExtractXmlTitle(std::string_view text) {
    if (!Has(text, "<title>")) return std::nullopt;
    // The CDATA opening commits to that form: an unclosed one gives nothing here, while LinkTitle
    // would fall back to the plain element.
    if (Has(text, kTitleCdataOpen)) return Owned(Between(text, kTitleCdataOpen, kTitleCdataClose));
    return Owned(Between(text, "<title>", "</title>"));
}

std::optional<std::string> ExtractEmojiMd5(std::string_view text) {
    // The tag with its trailing space only admits the text; the value is then the first match
    // anywhere in it. The next three extractors work the same way.
    if (!Has(text, "<emoji ")) return std::nullopt;
    return Owned(Between(text, "md5=\"", "\""));
}

std::optional<std::string> ExtractImageAesKey(std::string_view text) {
    if (!Has(text, "<img ")) return std::nullopt;
    return Owned(Between(text, "aeskey=\"", "\""));
}

std::optional<std::string> ExtractVideoAesKey(std::string_view text) {
    // Pictures and videos both use "aeskey", so the tag test is what tells them apart.
    if (!Has(text, "<videomsg ")) return std::nullopt;
    return Owned(Between(text, "aeskey=\"", "\""));
}

std::optional<std::string> ExtractVoiceBufId(std::string_view text) {
    if (!Has(text, "<voicemsg ")) return std::nullopt;
    return Owned(Between(text, "bufid=\"", "\""));
}

std::optional<std::string> ExtractVoipRecvTime(std::string_view text) {
    const size_t invite = text.find("<voipinvitemsg>");
    // The closing mark must follow the invite; only then is the receive time looked for.
    if (invite == std::string_view::npos || text.find("</voiplocalinfo>", invite) == std::string_view::npos)
        return std::nullopt;
    return Owned(Between(text, "<recvtime>", "</recvtime>"));
}

std::optional<std::string> ExtractLocationX(std::string_view text) { return Owned(Between(text, "<location x=\"", "\"")); }

std::optional<std::string> ExtractCardUserName(std::string_view text) {
    if (!Has(text, "alias=\"")) return std::nullopt;
    return Owned(Between(text, "username=\"", "\""));
}

std::optional<std::string> ExtractWxMessageKey(std::string_view text) {
    using Extractor = std::optional<std::string> (*)(std::string_view);
    // The order is part of the result: a text with both a title and a picture key yields the
    // title, so reordering can change a message's key.
    static constexpr std::array<Extractor, 8> kOrder = {ExtractXmlTitle,    ExtractEmojiMd5,     ExtractImageAesKey,
                                                        ExtractVideoAesKey, ExtractVoiceBufId,   ExtractVoipRecvTime,
                                                        ExtractLocationX,   ExtractCardUserName};
    for (Extractor e : kOrder)
        if (auto v = e(text)) return v;
    return std::nullopt;
}

std::optional<std::string> BuildLinkContent(std::string_view text, WxMessageNode& node) {
    const std::optional<std::string_view> title = LinkTitle(text);
    if (title) {
        // Tested before the file type, so a red packet title wins. For red packets and files
        // sContent is not written here; a file's path is left to the caller, which knows the
        // folder and local id.
        if (IsRedPacketTitle(*title)) {
            node.eType = wxkind::kRedPacket;
            return std::nullopt;
        }
        if (IsAppMessageType6(text)) {
            node.eType = wxkind::kFile;
            return std::string(*title);
        }
    } else if (IsAppMessageType6(text)) {
        node.eType = wxkind::kFile;
        return std::nullopt;
    }
    const std::string_view t = title.value_or(std::string_view());
    const std::string_view url = ElementValue(text, "url");
    const std::string_view thumb = ElementValue(text, "thumburl");
    const std::string_view des = ElementValue(text, "des");
    std::string content;
    content.reserve(url.size() + thumb.size() + t.size() + des.size() + 3);
    // All three separators are written even for missing values, so each field keeps its place: url
    // "u" and title "T" alone give "u^^T^".
    content.append(url).append("^").append(thumb).append("^").append(t).append("^").append(des);
    node.sContent = std::move(content);
    // A link without a title returns an empty string, not nullopt.
    return std::string(t);
}

void BuildLocationContent(std::string_view text, WxMessageNode& node) {
    // Without a label sContent stays as it was and the message is still kept.
    if (auto label = AttributeBeforeSpace(text, "label=\"")) node.sContent = std::string(*label);
}

void BuildCallContent(std::string_view text, WxMessageNode& node, std::string_view absentDuration) {
    constexpr size_t kMaxDuration = 259;
    std::string_view duration = absentDuration;
    // 259 bytes are still accepted; from 260 on the substitute is used.
    if (auto d = Between(text, "<duration>", "</duration>"); d && d->size() <= kMaxDuration) duration = *d;
    const char invite = Has(text, "<invitetype>1</invitetype>") ? '1' : '0';
    // An invite type of 1 with duration 35 gives "1^35"; without either, the older store's form is
    // "0^".
    node.sContent = std::string(1, invite) + "^" + std::string(duration);
}

bool BuildCardContent(std::string_view text, WxMessageNode& node) {
    std::optional<std::string_view> id = AttributeBeforeSpace(text, "alias=\"");
    // Reached also for an empty alias, since Between gives no empty value. The card is refused
    // only when neither attribute gives an id; a missing nickname or picture just leaves its field
    // empty.
    if (!id) id = AttributeBeforeSpace(text, "username=\"");
    if (!id) return false;
    const std::string_view nick = AttributeBeforeSpace(text, "nickname=\"").value_or(std::string_view());
    const std::string_view head = AttributeBeforeSpace(text, "smallheadimgurl=\"").value_or(std::string_view());
    node.sContent = std::string(*id) + "^" + std::string(nick) + "^" + std::string(head);
    return true;
}

bool BuildPlainContent(std::string_view text, WxMessageNode& node, std::string_view absentDuration) {
    switch (node.eType) {
        case wxkind::kText: node.sContent = std::string(text); return true;
        case wxkind::kCard: return BuildCardContent(text, node);
        case wxkind::kLocation: BuildLocationContent(text, node); return true;
        // The returned title is ignored: a file path needs a local id, which is not passed in
        // here, so a file keeps its kind without content.
        case wxkind::kLink: BuildLinkContent(text, node); return true;
        case wxkind::kCall: BuildCallContent(text, node, absentDuration); return true;
        default: return true;
    }
}

std::string_view ChatTableHash(std::string_view tableName) {
    constexpr std::string_view kPrefix = "Chat_";
    constexpr size_t kHexDigits = 32;
    // The length must be exactly 37, 5 for the prefix and 32 digits. The result is a view into
    // `tableName` with its letter case unchanged.
    if (tableName.size() != kPrefix.size() + kHexDigits || !tableName.starts_with(kPrefix)) return {};
    const std::string_view hash = tableName.substr(kPrefix.size());
    for (char c : hash) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return {};
    }
    return hash;
}

std::string WxMediaPath(int32_t kind, std::string_view partnerMd5, int32_t localId) {
    std::string_view folder;
    switch (kind) {
        case wxkind::kPicture: folder = "Img/"; break;
        case wxkind::kVoice: folder = "Audio/"; break;
        case wxkind::kVideo:
        case wxkind::kShortVideo: folder = "Video/"; break;
        // Other kinds have no folder and give an empty path.
        default: return {};
    }
    return std::string(folder) + std::string(partnerMd5) + "/" + std::to_string(localId);
}

std::string WxFilePath(std::string_view partnerMd5, int32_t localId, std::string_view title) {
    const size_t dot = title.rfind('.');
    if (dot == std::string_view::npos) return {};
    // The extension names a file of the backup and later of a save: only letters and digits
    // are kept, so a title can never add a folder, a control character or a second extension.
    std::string extension = ".";
    for (char c : title.substr(dot + 1)) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (alnum) extension.push_back(c);
        // The size includes the dot, so 15 letters or digits pass and a 16th makes the whole path
        // empty, not just the extension.
        if (extension.size() > kMaxExtensionBytes) return {};
    }
    // Nothing usable followed the dot, as in "notes.", so the path ends at the id. For "a.tar.gz"
    // with id 7 it ends in "/7.gz".
    if (extension.size() == 1) extension.clear();
    return "OpenData/" + std::string(partnerMd5) + "/" + std::to_string(localId) + extension;
}
