/*
 * Supplies the titles, cell texts, sort values and name search of the conversation table.
 */
#include "WhatsAppConversationColumns.h"

#include "PlainText.h"
#include "SearchText.h"

QString WhatsAppConversationColumns::TitleKey(int column) {
    switch (column) {
    case Friends: return QStringLiteral("HaoYou");
    case Time: return QStringLiteral("WXTimeCell");
    case Num: return QStringLiteral("WXAllNumCell");
    // SelectCell lands here: the tick column has neither title nor text.
    default: return {};
    }
}

QString WhatsAppConversationColumns::Text(const Record& conversation, int column) {
    switch (column) {
    case Friends: return PlainText::ShownUtf8(conversation.sNickname);
    case Time: return PlainText::ShownUtf8(conversation.DateTime);
    case Num: return QString::number(conversation.ChatModelList.size());
    default: return {};
    }
}

QVariant WhatsAppConversationColumns::SortValue(const Record& conversation, int column) {
    // Counts are compared as numbers, since as text "10" would sort before "9". The other columns
    // sort by the text they show.
    if (column == Num) return qulonglong(conversation.ChatModelList.size());
    return Text(conversation, column);
}

bool WhatsAppConversationColumns::Matches(const Record& conversation, const QByteArray& lowerKey) {
    return SearchText::Contains(conversation.sNickname, lowerKey);
}
