// ColumnInfo and TableInfo: one column of a table (from PRAGMA table_info) and one table of a
// table list (from the schema), as CCommonInterFace keeps them. Plain values, owned by the
// parser object that listed them; scan worker only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ColumnInfo {
    uint8_t bRowidAlias = 0;  // 1: the table's INTEGER PRIMARY KEY (pk 1, type contains "INTEGER")
    std::string szName;
    std::string szType;       // declared type as the schema gives it
    bool operator==(const ColumnInfo&) const = default;
};

struct TableInfo {
    std::string pszName;
    int64_t nRootpage = 0;
    std::vector<uint64_t> vecLeafPages;  // filled by CollectLeafPages when a parser asks
    uint32_t nPage = 0;                  // a parser's own bookkeeping
};
