/*
 * Turns conversations and their messages into cell text, sort values and search answers. A search
 * runs from the outside in: Matches first tries the address and name through MatchesWhole, then
 * the messages through SmsMessageColumns::Matches, and stops at the first hit.
 */
#include "SmsConversationColumns.h"

#include "NSLanguage.h"
#include "PlainText.h"
#include "RecordTableModel.h"
#include "SearchText.h"

// The header spells the role out as 0x0100 + 32, which equals Qt::UserRole + 32; the build stops
// here if the model's first custom role moves away from it.
static_assert(int(SmsMessageColumns::AlignmentRole) == int(RecordTableModel::FirstCustomRole));

namespace {
QString Utf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
}  // namespace

QString SmsConversationColumns::TitleKey(int column) {
    switch (column) {
    case Phone: return QStringLiteral("AllContactCell");
    case Name: return QStringLiteral("NameCell");
    default: return {};
    }
}

QString SmsConversationColumns::Text(const Record& conversation, int column) {
    switch (column) {
    case Phone: return PlainText::ShownUtf8(conversation.Phone, Localized("Unknown"));
    case Name: return PlainText::ShownUtf8(conversation.Name, Localized("Unknown"));
    default: return {};
    }
}

QVariant SmsConversationColumns::SortValue(const Record& conversation, int column) {
    switch (column) {
    // The raw address, so a conversation without one sorts as empty text, not under the "Unknown"
    // its cell shows.
    case Phone: return Utf8(conversation.Phone);
    case Name: return Utf8(conversation.Name);
    default: return {};
    }
}

bool SmsConversationColumns::MatchesWhole(const Record& conversation, const QByteArray& lowerKey) {
    // A conversation without an address is searched under the text "未知", as the design keys it.
    static const std::string kUnknownKey = "未知";
    // Replaces only an empty address; the name is searched as it is, so an empty name never
    // matches.
    const std::string& key = conversation.Phone.empty() ? kUnknownKey : conversation.Phone;
    return SearchText::AnyContains({&key, &conversation.Name}, lowerKey);
}

bool SmsConversationColumns::Matches(const Record& conversation, const QByteArray& lowerKey) {
    if (MatchesWhole(conversation, lowerKey)) return true;
    // Null entries in the message list are skipped.
    for (const auto& m : conversation.SMSDataList)
        if (m && SmsMessageColumns::Matches(*m, lowerKey)) return true;
    return false;
}

QString SmsMessageColumns::Text(const Record& message, int column) {
    return column == Content ? PlainText::ShownUtf8(message.Content) : QString();
}

QVariant SmsMessageColumns::SortValue(const Record& message, int column) {
    // The text column sorts by the message's time, not by its words.
    return column == Content ? QVariant(qint64(message.lDataTime)) : QVariant();
}

bool SmsMessageColumns::Matches(const Record& message, const QByteArray& lowerKey) {
    return SearchText::Contains(message.Content, lowerKey);
}

QVariant SmsMessageColumns::CustomData(const Record& message, int, int role) {
    if (role == AlignmentRole) return qint64(message.Alignment);
    if (role == TypeRole) return message.nType;
    return {};
}
