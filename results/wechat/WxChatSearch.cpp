/*
 * Decides by message kind which stored texts are compared with the search key. Media kinds are
 * turned away first; links, cards and calls are taken apart and only some of their parts compared;
 * kinds without a case of their own use their plain text.
 */
#include "WxChatSearch.h"

#include "SearchText.h"
#include "WxMessageKind.h"

namespace WxChatSearch {

bool Matches(const NSWxChatModel& m, const QByteArray& lowerKey) {
    using namespace WxMessageKind;
    if (IsMedia(m.eType)) return false;
    bool found = false;
    switch (m.eType) {
    case kLink:
        // The address is not compared, so a key found only there does not match.
        m.AnalysisURL([&](const std::string& description, const std::string& title, const std::string&,
                          const std::string&) { found = SearchText::AnyContains({&description, &title}, lowerKey); });
        return found;
    case kCard:
        m.AnalysisBcard([&](const std::string& nickname, const std::string& idLine, const std::string&) {
            found = SearchText::AnyContains({&nickname, &idLine}, lowerKey);
        });
        return found;
    case kCall:
        m.AnalysisCall([&](const std::string&, const std::string& text) { found = SearchText::Contains(text, lowerKey); });
        return found;
    case kRedPacket:
    case kFile: return false;
    default: return SearchText::Contains(m.AnalysisTXT(), lowerKey);
    }
}

}  // namespace WxChatSearch
