/*
 * Builds message nodes in two steps. The sender is settled first, which may move the cursor past a
 * "member:\n" prefix, and the content is then built from what the cursor still covers, by the kind
 * already set in the node. Table rows go through BuildMessage, session records through
 * BuildSessionMessage. Contacts may be added to the engine on the way, even when the message
 * itself is dropped afterwards.
 */
#include "WxMessageBuilder.h"

#include "CScanManager.h"
#include "MD5_CTX.h"
#include "WxMessageContent.h"

namespace {
// Only the first occurrence counts: "abc:\nhi" splits into the member "abc" and the text "hi".
constexpr std::string_view kPrefixEnd = ":\n";
}  // namespace

WxMessageBuilder::WxMessageBuilder(CScanManager& engine, int32_t nAccountIndex, WxStoreRules rules)
    : m_engine(engine), m_accountIndex(nAccountIndex), m_rules(rules) {
    // Without an account record the name stays empty. Only session records use it, since a row
    // tells its direction through nDes.
    if (const WxAccountRecord* account = engine.FindWxAccount(nAccountIndex))
        m_ownerName = rules == WxStoreRules::Newer ? account->sUserName : account->sWxId;
}

WxContactNode* WxMessageBuilder::FindOrAddChatContact(std::string_view userName) {
    if (userName.empty()) return nullptr;
    // Looking up first keeps a repeated name on one contact instead of adding it again.
    if (WxContactNode* c = m_engine.FindWxContact(userName, m_accountIndex)) return c;
    return m_engine.AddWxContact(wxcontact::kUnknown, userName, m_accountIndex);
}

// The attribute form is tried also when the element form is there but empty or unclosed. The
// result is a view into `text` and must not outlive it.
std::string_view WxMessageBuilder::FromUserName(std::string_view text) {
    constexpr std::string_view kOpen = "<fromusername><![CDATA[";
    constexpr std::string_view kClose = "]]></fromusername>";
    if (const size_t at = text.find(kOpen); at != std::string_view::npos) {
        const size_t from = at + kOpen.size();
        if (const size_t to = text.find(kClose, from); to != std::string_view::npos && to > from)
            return text.substr(from, to - from);
    }
    constexpr std::string_view kAttribute = "fromusername=\"";
    if (const size_t at = text.find(kAttribute); at != std::string_view::npos) {
        const size_t from = at + kAttribute.size();
        if (const size_t to = text.find("\" ", from); to != std::string_view::npos && to > from)
            return text.substr(from, to - from);
    }
    return {};
}

// Reads bFromMe and eType, so both must be set in the node before the sender is resolved.
bool WxMessageBuilder::NamesNoSender(const WxMessageNode& node, const WxContactNode* partner) {
    return !node.bFromMe && partner && partner->eType == wxcontact::kGroup && wxkind::IsSystem(node.eType);
}

bool WxMessageBuilder::ResolveSender(std::string_view& cursor, WxMessageNode& node, WxContactNode* partner) {
    if (node.bFromMe) {
        node.pSender = m_engine.pSelfContact;
        return true;
    }
    // Must come before the prefix search: a ":\n" inside a notice would otherwise be cut off as a
    // member name and become a contact.
    if (NamesNoSender(node, partner)) return true;
    if (partner && partner->eType == wxcontact::kGroup) {
        std::string_view member;
        if (const size_t at = cursor.find(kPrefixEnd); at != std::string_view::npos) {
            member = cursor.substr(0, at);
            cursor.remove_prefix(at + kPrefixEnd.size());
            if (member.empty()) return true;  // an empty prefix: kept without a sender
        } else {
            member = FromUserName(cursor);
            if (member.empty()) return m_rules == WxStoreRules::Newer;  // the newer store keeps it without a sender
        }
        node.pSender = FindOrAddChatContact(member);
        return true;
    }
    // Outside a group a received message comes from the partner. A null partner leaves the message
    // without a sender but does not drop it.
    node.pSender = partner;
    return true;
}

bool WxMessageBuilder::ResolveUnknownChatSender(std::string_view& cursor, WxMessageNode& node, WxContactNode* partner) {
    if (const size_t at = cursor.find(kPrefixEnd); at != std::string_view::npos) {
        const std::string_view member = cursor.substr(0, at);
        // With a placeholder partner nothing else shows that the text before ":\n" is a name, so
        // it is cut off only when it matches a known contact.
        if (WxContactNode* known = m_engine.FindWxContact(member, m_accountIndex)) {
            node.pSender = known;
            cursor.remove_prefix(at + kPrefixEnd.size());
        } else {
            // The prefix stays part of the content.
            node.pSender = m_engine.AddWxContact(wxcontact::kUnknown, member, m_accountIndex);
        }
        return true;
    }
    if (node.bFromMe) {
        node.pSender = m_engine.pSelfContact;
        return true;
    }
    const std::string_view member = FromUserName(cursor);
    // A received message that names no sender came from the (unknown) partner itself; it is
    // kept rather than lost.
    node.pSender = member.empty() ? partner : FindOrAddChatContact(member);
    return node.pSender != nullptr;
}

std::unique_ptr<WxMessageNode> WxMessageBuilder::BuildMessage(const WxMessageRow& row, WxContactNode* partner) {
    auto node = std::make_unique<WxMessageNode>();
    node->bDelete = row.bDelete;
    node->nAccountIndex = m_accountIndex;
    node->lTime = row.lCreateTime;
    node->bFromMe = row.nDes == 0;
    node->eType = row.nType;
    const std::string_view text = row.sMessage;
    // A carved row marked as text gets its kind from its marks: one holding "<voicemsg" becomes
    // voice. This has to precede BuildContent, which switches on eType.
    if (row.bDelete && node->eType == wxkind::kText) node->eType = GuessWxMessageType(text);
    std::string_view cursor = text;
    const bool unknownPartner = partner && partner->eType == wxcontact::kUnknown && m_rules == WxStoreRules::Older;
    // The resolver may advance the cursor, so it has to run before BuildContent reads from it.
    if (!(unknownPartner ? ResolveUnknownChatSender(cursor, *node, partner) : ResolveSender(cursor, *node, partner))) return nullptr;
    if (!BuildContent(cursor, row.bDelete != 0, row.nMesLocalID, MediaFolder(row.sTableName, partner), *node))
        return nullptr;
    return node;
}

std::string WxMessageBuilder::MediaFolder(std::string_view tableName, const WxContactNode* partner) {
    if (const std::string_view hash = ChatTableHash(tableName); !hash.empty()) return std::string(hash);
    if (!partner || partner->sUserName.empty()) return {};
    return Md5Hex(partner->sUserName);
}

bool WxMessageBuilder::BuildContent(std::string_view cursor, bool bDeleted, int32_t nMesLocalID,
                                    std::string_view mediaFolder, WxMessageNode& node) const {
    // A carved row, or one without a folder, gets no media path; its sContent is then left
    // untouched but the message is kept.
    const bool withPath = !bDeleted && !mediaFolder.empty();
    switch (node.eType) {
        case wxkind::kText:
        // System messages keep their stored text (plain, or a notice's XML that the record reads).
        case wxkind::kNotice:
        case wxkind::kSystem:
        case wxkind::kSystemOther: node.sContent = std::string(cursor); break;
        case wxkind::kPicture:
        case wxkind::kVoice:
        case wxkind::kVideo:
        case wxkind::kShortVideo:
            if (withPath) node.sContent = WxMediaPath(node.eType, mediaFolder, nMesLocalID);
            break;
        case wxkind::kSticker: break;
        case wxkind::kCard:
            if (!BuildCardContent(cursor, node)) return false;
            break;
        case wxkind::kLocation: BuildLocationContent(cursor, node); break;
        case wxkind::kLink: {
            const std::optional<std::string> title = BuildLinkContent(cursor, node);
            // BuildLinkContent may have just turned the link into a file, so eType is read again
            // here. The path takes its extension from the title, hence the test for a dot.
            if (node.eType == wxkind::kFile && title && title->find('.') != std::string::npos && !mediaFolder.empty())
                node.sContent = WxFilePath(mediaFolder, nMesLocalID, *title);
            break;
        }
        case wxkind::kCall: BuildCallContent(cursor, node, AbsentCallDuration()); break;
        // Stored kinds not listed above are dropped. That includes kRedPacket and kFile, which are
        // reached only from a link, through BuildLinkContent.
        default: return false;
    }
    return true;
}

std::unique_ptr<WxMessageNode> WxMessageBuilder::BuildSessionMessage(const WxSessionRecord& record) {
    if (!m_engine.FindWxAccount(m_accountIndex)) return nullptr;
    auto node = std::make_unique<WxMessageNode>();
    node->bDelete = 1;
    node->nAccountIndex = m_accountIndex;
    node->lTime = record.lTime;
    // A session record carries no kind, so it is guessed from the text.
    node->eType = GuessWxMessageType(record.sMessage);
    // The test for an empty owner name keeps a record without an author from counting as the
    // owner's.
    node->bFromMe = !m_ownerName.empty() && record.sUserName == m_ownerName;
    // ResolveSessionSender: the owner, the group member, or the session's partner.
    if (node->bFromMe) {
        node->pSender = m_engine.pSelfContact;
    } else if (record.pSessionContact && record.pSessionContact->eType == wxcontact::kGroup) {
        // A group record without an author yields no contact and is dropped, whereas the branch
        // below accepts a null partner.
        node->pSender = FindOrAddChatContact(record.sUserName);
        if (!node->pSender) return nullptr;
    } else {
        node->pSender = record.pSessionContact;
    }
    if (!BuildPlainContent(record.sMessage, *node, AbsentCallDuration())) return nullptr;
    return node;
}
