// CBookMark: the Safari bookmarks parser. Reads the live leaf bookmarks (no children, type 0) of
// Bookmarks.db, carves deleted ones and publishes them into the engine's BookMarkList, deleted
// bookmarks at the head, live ones in id order at the tail. Folders are not read. Made, run
// once and destroyed by the scan engine's bookmarks step; scan worker only.
#pragma once

#include "PhoneParserBase.h"
#include "RowKey.h"

#include <string>
#include <vector>

class CBookMark : public PhoneParserBase {
public:
    explicit CBookMark(CScanManager* engine);

    // The whole parse; false when stopped, without an engine or manifest, or when the bookmarks
    // database does not open.
    bool Run();

protected:
    bool BindColumns() override;
    bool OnRecordRecovered(CarvedRecord& record, int64_t rowid) override;
    bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) override;

private:
    struct BookmarkRow {
        uint8_t bDelete = 0;
        std::string sTitle;
        std::string sUrl;
    };
    enum class Role { Other, Text, Leaf, Uuid, Number };

    void ReadLive();
    void RecoverDeleted();
    bool AddRecoveredBookmark(const CarvedRecord& record);
    void ListRow(BookmarkRow row);
    void MoveToResults();

    std::vector<BookmarkRow> m_rows;
    SeenKeys m_rowKeys;  // title + url of every listed row
    std::vector<Role> m_roles;
    int32_t nUrlIndex = -1, nTitleIndex = -1;
};
