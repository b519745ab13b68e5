// ColumnRoles: the role of each column of the table being carved, worked out once when a
// parser binds its columns, so that the per-candidate column test is an array look-up
// instead of a name comparison. Pure function; scan worker.
#pragma once

#include "SchemaInfo.h"

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

// One role per column of `columns`: the role of the first entry of `names` with the column's
// name (compared exactly), else `other`.
template <typename Role>
std::vector<Role> MapColumnRoles(const std::vector<ColumnInfo>& columns,
                                 std::initializer_list<std::pair<std::string_view, Role>> names, Role other) {
    std::vector<Role> roles(columns.size(), other);
    for (size_t i = 0; i < columns.size(); ++i) {
        for (const auto& [name, role] : names) {
            if (columns[i].szName == name) {
                roles[i] = role;
                break;
            }
        }
    }
    return roles;
}

// The role of column index, `other` outside the table.
template <typename Role>
Role RoleAt(const std::vector<Role>& roles, int32_t index, Role other) {
    return index >= 0 && static_cast<size_t>(index) < roles.size() ? roles[index] : other;
}
