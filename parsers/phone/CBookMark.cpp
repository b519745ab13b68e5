/*
 * Gathers bookmarks in a working list, first by a query on the live table, then from carved
 * records of the same table, and moves the result into the engine's BookMarkList. The overrides
 * serve the carving: BindColumns finds the columns, AcceptColumn checks single values and
 * OnRecordRecovered turns a record into a row. Title and URL together identify a bookmark at each
 * stage. The live read has to come before the carving, because a carved row is dropped when its
 * key is already listed.
 */
#include "CBookMark.h"

#include "BackupFileGroup.h"
#include "CScanManager.h"
#include "CarvedField.h"
#include "ColumnRoles.h"
#include "ResultOrder.h"
#include "ScanCategory.h"

namespace {

constexpr std::string_view kBookmarksPath = "/var/mobile/Library/Safari/Bookmarks.db";
constexpr const char* kBookmarkTable = "bookmarks";

std::string KeyOf(std::string_view title, std::string_view url) { return RowKey().Add(title).Add(url).Take(); }

}  // namespace

CBookMark::CBookMark(CScanManager* engine) : PhoneParserBase(engine, ToMask(ScanCategory::BookMark)) {}

bool CBookMark::Run() {
    if (Stopped() || !Engine()->FileParser()) return false;
    if (!OpenPhoneDatabase(kGroupSafari, kBookmarksPath)) return false;
    // One step comes from ReadLive and two from RecoverDeleted; MoveToResults starts a count of
    // its own.
    SetStepCount(3);
    ReadLive();
    RecoverDeleted();
    MoveToResults();
    // Also reached after a stop in one of the three stages, so true does not mean that everything
    // was read.
    return true;
}

void CBookMark::ListRow(BookmarkRow row) {
    // The key is built before the move, which takes the strings away. Nothing is refused here:
    // equal live rows are both listed, and MoveToResults keeps the first.
    m_rowKeys.Insert(KeyOf(row.sTitle, row.sUrl));
    m_rows.push_back(std::move(row));
}

void CBookMark::ReadLive() {
    if (Stopped()) return;
    ReadLiveTable(pDb.get(), kBookmarkTable, "where num_children=0",
                  "select url,title from %T where num_children=0 and type=0 ORDER BY id", [this](const LiveRow& row) {
                      auto url = row.Text("url");
                      if (!url) return;
                      ListRow({0, row.Text("title").value_or(std::string()), std::move(*url)});
                  });
    AddFinishedSteps(1);
}

void CBookMark::RecoverDeleted() {
    if (Stopped()) return;
    BuildLiveCellMap();
    AddFinishedSteps(1);
    if (Stopped()) return;
    ScanTable(kBookmarkTable);
    AddFinishedSteps(1);
}

bool CBookMark::BindColumns() {
    // Reset first, so that a refused table leaves no index of an earlier one behind.
    nUrlIndex = nTitleIndex = -1;
    m_roles.clear();
    if (szTableName != kBookmarkTable) return false;
    m_roles = MapColumnRoles(lstColumns,
                             {{"title", Role::Text}, {"url", Role::Text}, {"num_children", Role::Leaf},
                              {"type", Role::Leaf}, {"external_uuid", Role::Uuid}, {"special_id", Role::Number},
                              {"parent", Role::Number}, {"editable", Role::Number}, {"hidden", Role::Number},
                              {"read", Role::Number}, {"added", Role::Number}, {"deleted", Role::Number}},
                             Role::Other);
    nUrlIndex = ColumnIndex("url");
    nTitleIndex = ColumnIndex("title");
    return nUrlIndex >= 0 && nTitleIndex >= 0;
}

bool CBookMark::AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) {
    switch (RoleAt(m_roles, index, Role::Other)) {
        // An empty title is refused here, although a live row without a title is listed with an
        // empty one.
        case Role::Text: return kind == sqlitefmt::kKindText && !value.bytes.empty();
        // The value 0 is stored as the constant-zero type: folders and other kinds are left out.
        case Role::Leaf: return kind == sqlitefmt::kKindZero;
        case Role::Uuid:
            return kind == sqlitefmt::kKindText && (value.bytes.size() == 36 || value.bytes.size() == 38);
        case Role::Number: return !CarvedField::IsBytesKind(kind);
        case Role::Other: return true;
    }
    return true;
}

bool CBookMark::OnRecordRecovered(CarvedRecord& record, int64_t rowid) {
    if (Stopped() || szTableName != kBookmarkTable) return false;
    return AddRecoveredBookmark(record);
}

// False only for a record without URL bytes; a duplicate counts as handled. A carved "News" whose
// URL is live under the title "Daily" has another key and is listed.
bool CBookMark::AddRecoveredBookmark(const CarvedRecord& record) {
    const CarvedField url = FieldOf(record, nUrlIndex);
    if (!url.HasBytes()) return false;
    BookmarkRow row;
    row.bDelete = 1;
    row.sUrl = url.Bytes();
    if (const CarvedField t = FieldOf(record, nTitleIndex); t.HasBytes()) row.sTitle = t.Bytes();
    if (m_rowKeys.Contains(KeyOf(row.sTitle, row.sUrl))) return true;  // a listed row has it
    ListRow(std::move(row));
    return true;
}

void CBookMark::MoveToResults() {
    if (Stopped()) return;
    SetStepCount(2);
    ScanNodeList<BookmarkNode>& bookmarks = Engine()->BookMarkList;
    SeenKeys published;
    for (const BookmarkNode& b : bookmarks) published.Insert(KeyOf(b.sTitle, b.sUrl));
    nProgressPos = 0;
    nProgressTotal = static_cast<int32_t>(m_rows.size());
    for (BookmarkRow& row : m_rows) {
        // Leaves the loop but not the method, so the working lists are still cleared; nodes pushed
        // so far stay in BookMarkList.
        if (IsStopped()) break;
        StepProgress(3);
        if (!published.Insert(KeyOf(row.sTitle, row.sUrl))) continue;
        auto node = std::make_unique<BookmarkNode>();
        node->bDelete = row.bDelete;
        node->sTitle = std::move(row.sTitle);
        node->sUrl = std::move(row.sUrl);
        PushDeletedFirst(bookmarks, std::move(node), row.bDelete != 0);
    }
    AddFinishedSteps(1);
    m_rows.clear();
    m_rowKeys.Clear();
    AddFinishedSteps(1);
}
