/*
 * Supplies the title key, cell text, sort value and search match for a conversation's table
 * columns; a column without text, such as the tick, gives an empty string.
 */
#include "WxConversationColumns.h"

#include "PlainText.h"
#include "SearchText.h"

QString WxConversationColumns::TitleKey(int column) {
    switch (column) {
    case Friends: return QStringLiteral("HaoYou");
    case Date: return QStringLiteral("WXTimeCell");
    case AllNum: return QStringLiteral("WXAllNumCell");
    default: return {};
    }
}

QString WxConversationColumns::Text(const Record& conversation, int column) {
    switch (column) {
    case Friends: return PlainText::ShownUtf8(conversation.FrinedWxNicek);
    case Date: return PlainText::ShownUtf8(conversation.Time);
    case AllNum: return QString::number(conversation.WxSMSList.size());
    default: return {};
    }
}

// The count sorts as a number, so 9 comes before 10, which text order would reverse. The other
// columns sort by the text they show.
QVariant WxConversationColumns::SortValue(const Record& conversation, int column) {
    if (column == AllNum) return qulonglong(conversation.WxSMSList.size());
    return Text(conversation, column);
}

bool WxConversationColumns::Matches(const Record& conversation, const QByteArray& lowerKey) {
    return SearchText::Contains(conversation.FrinedWxNicek, lowerKey);
}
