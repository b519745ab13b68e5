// CWaChat: publishing the messages into conversations, and the contact-card digest.
#include "CWaChat.h"

#include "CScanManager.h"

#include <cstdio>

namespace {

constexpr int32_t kTextMessage = 0;
constexpr int32_t kContactCard = 4;
constexpr int32_t kLocation = 5;
constexpr int32_t kGroupEvent = 10;
constexpr int32_t kCallRecord = 10000;
constexpr int32_t kVoiceCallEvent = 1;
constexpr int32_t kVideoCallEvent = 4;
constexpr size_t kMaxCardNumbers = 3;

// Types FillMessage treats as files: they take the media item's path and name, and the row's own
// text is not copied.
bool CarriesFile(int32_t type) {
    return type == 1 || type == 2 || type == 3 || type == 8 || type == 11 || type == 15;
}

// "%f" prints six decimals, so 48.5 and 2.25 become "[48.500000,2.250000]". Output longer than the
// buffer, which only absurd values can cause, is cut and still terminated by snprintf.
std::string LocationText(double latitude, double longitude) {
    char text[128];
    std::snprintf(text, sizeof text, "[%f,%f]", latitude, longitude);
    return text;
}

}  // namespace

// Each card runs from the end of the previous marker to its own "END:VCARD". "FN:Ann", "TEL:+123"
// and "TEL:+456" on lines of their own before the marker give "Ann(+123;+456;) ".
std::string WaVCardSummary(std::string_view vcard) {
    constexpr std::string_view kEnd = "END:VCARD";
    constexpr std::string_view kName = "FN:";
    std::string digest;
    size_t start = 0;
    for (size_t end = vcard.find(kEnd); end != std::string_view::npos; end = vcard.find(kEnd, start)) {
        const std::string_view card = vcard.substr(start, end - start);
        start = end + kEnd.size();
        const size_t name = card.find(kName);
        const size_t nameEnd = name == std::string_view::npos ? name : card.find('\n', name);
        if (nameEnd == std::string_view::npos) break;  // a card without an "FN:" line ends the digest
        digest.append(card.substr(name + kName.size(), nameEnd - name - kName.size())).append("(");
        size_t from = 0;
        for (size_t n = 0; n < kMaxCardNumbers; ++n) {
            const size_t plus = card.find('+', from);
            if (plus == std::string_view::npos) break;
            const size_t lineEnd = card.find('\n', plus);
            // A number is closed by its line feed, so a "+" with none after it inside the card is
            // left out.
            if (lineEnd == std::string_view::npos) break;
            digest.append(card.substr(plus, lineEnd - plus)).append(";");
            // Going on from the line end takes at most one number per line; a second "+" in the
            // same line is passed over.
            from = lineEnd;
        }
        digest.append(") ");
    }
    return digest;
}

// Real sessions are looked up before placeholders. The returned reference points into a container:
// the deque keeps earlier placeholders in place as it grows, but m_sessions must not grow while a
// reference is held.
const CWaChat::Session& CWaChat::SessionOf(int32_t key) {
    if (const auto s = m_sessionByKey.find(key); s != m_sessionByKey.end()) return m_sessions[s->second];
    if (const auto p = m_placeholderByKey.find(key); p != m_placeholderByKey.end()) return m_placeholders[p->second];
    Session placeholder;
    placeholder.eKind = kPlaceholder;
    placeholder.nKey = key;
    placeholder.sName = std::to_string(m_placeholders.size());
    // The size is read before the element is added, so it is the index the placeholder is about to
    // get. Later rows with the same key then find this one instead of making another.
    m_placeholderByKey.emplace(key, m_placeholders.size());
    return m_placeholders.emplace_back(std::move(placeholder));
}

// The type picks which fields are filled. A file, card or location row whose media item is not in
// m_media matches no branch and keeps its type with those fields untouched.
void CWaChat::FillMessage(const MessageRow& row, const Session& session, WaMessageNode& node) const {
    node.bDelete = row.bDelete;
    node.bFromMe = row.bFromMe;
    node.eType = row.nType;
    node.lDateTime = row.lTime;
    const auto media = m_media.find(row.nMediaItem);
    const MediaRow* item = media != m_media.end() ? &media->second : nullptr;
    if (row.nType == kTextMessage) {
        node.sMsg = row.sText;
    } else if (CarriesFile(row.nType) && item) {
        node.sFile = item->sLocalPath;  // kept as data; resolved through the manifest when used
        node.sFileName = item->sAuthorName;
    } else if (row.nType == kContactCard && item) {
        node.sBCardNickname = item->sVCardDigest;
    } else if (row.nType == kLocation && item) {
        node.sLocation = LocationText(item->fLatitude, item->fLongitude);
    } else if (row.nType == kGroupEvent && (row.nGroupEvent == kVoiceCallEvent || row.nGroupEvent == kVideoCallEvent)) {
        // Both call events are turned into type 10000; event 1 sets the voice flag and event 4
        // clears it. Other group events keep type 10 and get no details.
        node.bIsVoice = row.nGroupEvent == kVoiceCallEvent;
        node.eType = kCallRecord;
    }
    // Only received messages name a sender: the partner in a one-to-one session, the matching
    // member in a group. A placeholder session or an unknown member key leaves number and nickname
    // unset.
    if (row.bFromMe) return;
    if (session.eKind == kOneToOne) {
        node.sNumber = session.sJid;
        node.sNickname = session.sName;
    } else if (session.eKind == kGroup) {
        if (const auto m = session.memberByKey.find(row.nGroupMember); m != session.memberByKey.end()) {
            node.sNumber = session.members[m->second].sJid;
            node.sNickname = session.members[m->second].sName;
        }
    }
}

void CWaChat::PublishAll() {
    if (Stopped()) return;
    SetStepCount(2);
    ScanNodeList<WaChatNode>& chats = Engine()->WaChatList;
    std::unordered_map<int32_t, WaChatNode*> chatByKey;
    // Conversations already in the list are extended rather than listed again; of several with the
    // same id the first is used.
    for (WaChatNode& c : chats) chatByKey.try_emplace(c.nChatID, &c);
    nProgressPos = 0;
    nProgressTotal = static_cast<int32_t>(m_messages.size());
    for (const MessageRow& row : m_messages) {
        if (IsStopped()) break;
        StepProgress(3);
        const Session& session = SessionOf(row.nSession);
        // operator[] adds a null pointer for a new key, and the reference lets the block below
        // fill that same entry, so the next row of the session finds the conversation.
        WaChatNode*& chat = chatByKey[row.nSession];
        if (!chat) {
            chat = chats.EmplaceBack();
            chat->eType = session.eKind;
            chat->nChatID = session.nKey;
            chat->sNumber = session.sJid;
            chat->sNickname = session.sName;
        }
        // One deleted message is enough to mark the whole conversation, and later live messages do
        // not clear the mark.
        if (row.bDelete) chat->bDelete = 1;
        auto node = std::make_unique<WaMessageNode>();
        FillMessage(row, session, *node);
        chat->MessageList.PushBack(std::move(node));
    }
    AddFinishedSteps(1);
    // Reached after a stop inside the loop too, when the messages published so far stay listed.
    // The session and placeholder containers are emptied together with their key maps, because
    // those maps hold indexes into them.
    m_messages.clear();
    m_messageKeys.Clear();
    m_versionKeys.Clear();
    m_media.clear();
    m_sessions.clear();
    m_sessionByKey.clear();
    m_placeholders.clear();
    m_placeholderByKey.clear();
    AddFinishedSteps(1);
}
