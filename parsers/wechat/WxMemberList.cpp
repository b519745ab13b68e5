#include "WxMemberList.h"

void WxMemberList::Add(std::string_view list) {
    while (!list.empty()) {
        const size_t end = list.find(';');
        const std::string_view name = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        if (name.empty()) continue;
        if (m_order.size() >= kMaxMembers) {
            // Past the room only a new name counts as cut; a repeat of a held one is merged.
            if (!m_held.contains(std::string(name))) {
                m_cut = true;
                return;
            }
            continue;
        }
        const auto [at, added] = m_held.emplace(name);
        if (added) m_order.push_back(*at);
    }
}
