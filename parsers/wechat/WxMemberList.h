// WxMemberList: the user names of a WeChat group's members as the group's ";"-separated member
// lists give them: each name once (a repeat is merged with the first), none empty, and at most
// kMaxMembers of them, since every name becomes a contact. A value owned by the record or
// reader that gathers the group; scan worker only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class WxMemberList {
public:
    // A WeChat group holds at most 500 members; a list of more names than this is no group's.
    static constexpr size_t kMaxMembers = 2000;

    // Adds the names of the list that are not held yet, in their order, while there is room.
    void Add(std::string_view list);

    // The names, in the order they were first given.
    const std::vector<std::string_view>& Names() const { return m_order; }
    size_t Count() const { return m_order.size(); }
    // Whether a list named more distinct names than there was room for (they were passed over).
    bool Cut() const { return m_cut; }

private:
    std::unordered_set<std::string> m_held;  // the names; m_order views them (nodes stay put)
    std::vector<std::string_view> m_order;
    bool m_cut = false;
};
