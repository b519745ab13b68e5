// CMemo: opening, the live reads of both note stores and the carving of deleted notes and
// bodies. The join and the publication are in CMemoMerge.cpp.
#include "CMemo.h"

#include "BackupFileGroup.h"
#include "CScanManager.h"
#include "CarvedField.h"
#include "ColumnRoles.h"
#include "EngineLog.h"
#include "NoteBodies.h"
#include "PhoneTimes.h"
#include "ScanCategory.h"

namespace {

constexpr std::string_view kNotesPath = "/var/mobile/Library/Notes/notes.sqlite";
constexpr std::string_view kNoteStorePath = "/var/mobile/Applications/group.com.apple.notes/NoteStore.sqlite";
constexpr const char* kCloudTable = "ZICCLOUDSYNCINGOBJECT";
constexpr const char* kNoteDataTable = "ZICNOTEDATA";
constexpr const char* kNoteTable = "ZNOTE";
constexpr const char* kNoteBodyTable = "ZNOTEBODY";
// iOS 9 brought NoteStore.sqlite.
constexpr int32_t kFirstStoreLayoutIos = 9;
// A UUID in text form: 32 hexadecimal digits and 4 hyphens.
constexpr size_t kUuidLength = 36;
// A carved body blob must start as a gzip member with deflate and no flags.
constexpr std::string_view kGzipStart("\x1F\x8B\x08\x00", 4);
// The fixed gzip header alone takes 10 bytes, so a shorter blob cannot hold a member.
constexpr size_t kMinGzipBytes = 10;
constexpr size_t kMinHtmlBytes = 7;

}  // namespace

CMemo::CMemo(CScanManager* engine) : PhoneParserBase(engine, ToMask(ScanCategory::Memo)) {}

bool CMemo::Run() {
    if (Stopped() || !Engine()->FileParser()) return false;
    // Decides paths, tables, body format and note keys for the whole run, so it must be set before
    // anything is opened or decoded.
    m_storeLayout = Engine()->IosMajor() >= kFirstStoreLayoutIos;
    if (!OpenPhoneDatabase(kGroupNotes, StoreLayout() ? kNoteStorePath : kNotesPath, true)) return false;
    m_heldBytes = 0;  // the bytes the database holds (not the holes of a sparse file)
    // Stretches 0 to 4096 and 8192 to 12288 add up to 8192 bytes, although the file reaches 12288.
    // ChooseBodies later uses the same sum for its share of work.
    for (const FileStretch& stretch : pFile.DataStretches()) m_heldBytes += stretch.end - stretch.begin;
    // Must precede ReadLive, since DecodeBody draws on the budget from the first body on.
    m_budget = NoteTextBudget(m_heldBytes);
    // Two steps belong to ReadLive and three to RecoverDeleted, one of them for each of its two
    // tables. MergeAndPublish sets its own count.
    SetStepCount(5);
    ReadLive();
    // Carving must follow the live reads: duplicates are tested against what is listed, and
    // ChooseBodies relies on live bodies standing before deleted ones in m_bodies.
    RecoverDeleted();
    MergeAndPublish();
    // Asked for only after the merge, because GiveTexts also takes from the budget when it copies
    // a text.
    if (const std::string report = m_budget.Report(StoreLayout() ? "NoteStore.sqlite" : "notes.sqlite"); !report.empty())
        EngineLog(report);
    return true;
}

// Decides when a carved note repeats a listed one. In the store layout, body key and title
// suffice, so a carved row differing only in modification time is a repeat. In the older layout
// the creation time must agree too. The summary is not compared in either.
std::string CMemo::NoteKey(const NoteRow& row) const {
    RowKey key;
    key.Add(row.nBodyKey).Add(row.sTitle);
    if (!StoreLayout()) key.Add(row.lTime);
    return key.Take();
}

// Only narrows the search: different bodies may share a hash, and BodyListed compares owner and
// text afterwards.
size_t CMemo::BodyHash(const NoteBody& body) {
    return std::hash<std::string_view>{}(body.sText) * 31 + std::hash<int32_t>{}(body.nOwner);
}

void CMemo::ListNote(NoteRow row) {
    m_noteKeys.Insert(NoteKey(row));
    m_notes.push_back(std::move(row));
}

void CMemo::ListBody(NoteBody body) {
    // The size before the push is the index the body is about to get, 0 for the first. An index
    // stays valid when the vector grows, where a pointer would not. The hash needs the text, so
    // this has to come before the move.
    m_bodyPlaces.emplace(BodyHash(body), m_bodies.size());
    m_bodies.push_back(std::move(body));
}

// Neither the key nor the deleted mark is compared. A carved body has key 0, so comparing keys
// would keep it from matching its live copy.
bool CMemo::BodyListed(const NoteBody& body) const {
    const auto [first, last] = m_bodyPlaces.equal_range(BodyHash(body));
    for (auto it = first; it != last; ++it) {
        const NoteBody& listed = m_bodies[it->second];
        if (listed.nOwner == body.nOwner && listed.sText == body.sText) return true;
    }
    return false;
}

std::optional<std::string> CMemo::DecodeBody(std::string_view bytes) {
    if (!StoreLayout()) {
        auto text = NoteHtmlToText(bytes);
        // The size of HTML text is known only after conversion, so it is charged afterwards, and a
        // text that does not fit is given up. Content that does not convert is not charged.
        if (text && !m_budget.Take(text->size())) {
            m_budget.PassOverBody();
            return std::nullopt;
        }
        return text;
    }
    // A compressed body can grow far beyond its stored size, so the limit is handed to the decoder
    // beforehand instead of being tested on the result.
    const size_t limit = m_budget.BodyLimit();
    InflateSpent spent;
    auto text = DecodeNoteStoreBody(bytes, limit, &spent);
    // Charged before the result is looked at, so inflating a body that then fails to decode still
    // uses up budget.
    m_budget.Spent(spent.bytes);
    // Counted as passed over only when the budget had lowered the limit below the maximum for one
    // document. At the full limit, the body was too large by itself.
    if (spent.pastLimit && limit < kMaxNoteDocumentBytes) m_budget.PassOverBody();  // else rule N2 of one body
    return text;
}

void CMemo::ReadLive() {
    if (Stopped()) return;
    if (StoreLayout()) ReadCloudNotes();
    else ReadNotes();
    AddFinishedSteps(1);
    if (Stopped()) return;
    if (StoreLayout()) ReadNoteData();
    else ReadNoteBodies();
    AddFinishedSteps(1);
}

void CMemo::ReadNotes() {
    ReadLiveTable(pDb.get(), kNoteTable, "",
                  "select ZBODY,ZCREATIONDATE,ZTITLE,ZSUMMARY from %T ORDER BY ZCREATIONDATE DESC",
                  [this](const LiveRow& row) {
                      const auto body = row.Integer32("ZBODY");
                      auto title = row.Text("ZTITLE");
                      // An empty title is let through here, unlike in ReadCloudNotes; only a
                      // missing one drops the note.
                      if (!body || *body == 0 || !title) return;
                      NoteRow r;
                      r.nBodyKey = *body;
                      // A note without a usable date is kept with time 0.
                      r.lTime = LiveAppleDate(row, "ZCREATIONDATE", true).value_or(0);  // a whole second is an INTEGER
                      r.sTitle = std::move(*title);
                      r.sSummary = row.Text("ZSUMMARY").value_or(std::string());
                      ListNote(std::move(r));
                  });
}

void CMemo::ReadNoteBodies() {
    ReadLiveTable(pDb.get(), kNoteBodyTable, "", "select Z_PK,ZOWNER,ZCONTENT from %T", [this](const LiveRow& row) {
        const auto key = row.Integer32("Z_PK");
        const auto owner = row.Integer32("ZOWNER");
        const auto content = row.Text("ZCONTENT");
        // Key 0 is kept for carved bodies, and a body without an owner belongs to no note.
        if (!key || *key == 0 || !owner || *owner == 0 || !content) return;
        auto text = DecodeBody(*content);
        if (!text) return;
        ListBody({0, *key, std::move(*text), *owner});
    });
}

void CMemo::ReadCloudNotes() {
    ReadLiveTable(pDb.get(), kCloudTable, "where ZNOTEDATA>0",
                  "select ZNOTEDATA,ZMODIFICATIONDATE1,ZMARKEDFORDELETION,ZTITLE1,ZSUMMARY,ZSNIPPET from %T "
                  "where ZNOTEDATA>0 ORDER BY ZMODIFICATIONDATE1 DESC",
                  [this](const LiveRow& row) {
                      const auto data = row.Integer32("ZNOTEDATA");
                      auto title = row.Text("ZTITLE1");
                      if (!data || *data == 0 || !title) return;
                      NoteRow r;
                      r.nBodyKey = *data;
                      r.lTime = LiveAppleDate(row, "ZMODIFICATIONDATE1", true).value_or(0);
                      // A note the phone has marked for deletion counts as deleted.
                      if (const auto marked = row.Integer("ZMARKEDFORDELETION")) r.bDelete = *marked != 0;
                      // An untitled cloud note borrows ZSUMMARY as its title, and is skipped if
                      // that is empty as well, since the merge matches deleted bodies by title.
                      if (title->empty()) {
                          auto summary = row.Text("ZSUMMARY");
                          if (!summary || summary->empty()) return;
                          title = std::move(summary);
                      }
                      r.sTitle = std::move(*title);
                      // ZSUMMARY serves as the spare title in this layout, so the summary comes
                      // from ZSNIPPET.
                      r.sSummary = row.Text("ZSNIPPET").value_or(std::string());
                      ListNote(std::move(r));
                  });
}

void CMemo::ReadNoteData() {
    ReadLiveTable(pDb.get(), kNoteDataTable, "", "select Z_PK,ZNOTE,ZDATA from %T", [this](const LiveRow& row) {
        const auto key = row.Integer32("Z_PK");
        const auto note = row.Integer32("ZNOTE");
        // The storage type is tested before the bytes are fetched, so a null or text value does
        // not reach the decoder.
        if (!key || *key == 0 || !note || *note == 0 || row.Type("ZDATA") != SQLITE_BLOB) return;
        // A locked note's body is encrypted and does not decode: its note keeps its title.
        auto text = DecodeBody(row.Bytes("ZDATA").value_or(std::string()));
        if (!text) return;
        ListBody({0, *key, std::move(*text), *note});
    });
}

void CMemo::RecoverDeleted() {
    if (Stopped()) return;
    BuildCellStartMap();
    BuildLiveCellMap();
    AddFinishedSteps(1);
    // Each layout has one note table and one body table. A stop between them leaves the second
    // unscanned.
    for (const char* table : {StoreLayout() ? kCloudTable : kNoteTable, StoreLayout() ? kNoteDataTable : kNoteBodyTable}) {
        if (Stopped()) return;
        ScanTable(table);
        AddFinishedSteps(1);
    }
}

// Accepts only the two tables of the current layout and sets m_noteTable, by which
// OnRecordRecovered tells notes from bodies. All positions are reset first, so nAltTitleIndex
// stays -1 in the older layout, which has no spare title.
bool CMemo::BindColumns() {
    nOwnerIndex = nBodyIndex = nAltTitleIndex = nKeyIndex = nTitleIndex = nTimeIndex = nSummaryIndex = -1;
    m_roles.clear();
    if (StoreLayout() && szTableName == kCloudTable) {
        m_roles = MapColumnRoles(lstColumns,
                                 {{"ZMODIFICATIONDATE1", Role::OptionalDate}, {"ZMARKEDFORDELETION", Role::Marked},
                                  {"ZNOTEDATA", Role::OptionalNonZero}, {"ZTITLE1", Role::OptionalTitle},
                                  {"ZSNIPPET", Role::OptionalText}, {"ZSUMMARY", Role::OptionalText},
                                  {"ZIDENTIFIER", Role::Uuid}, {"Z_ENT", Role::NonZero}, {"Z_OPT", Role::NonZero}},
                                 Role::Other);
        nKeyIndex = ColumnIndex("ZNOTEDATA");
        nTitleIndex = ColumnIndex("ZTITLE1");
        nSummaryIndex = ColumnIndex("ZSNIPPET");
        nAltTitleIndex = ColumnIndex("ZSUMMARY");
        nTimeIndex = ColumnIndex("ZMODIFICATIONDATE1");
        m_noteTable = true;
        return nKeyIndex >= 0 && nTitleIndex >= 0 && nSummaryIndex >= 0 && nAltTitleIndex >= 0 && nTimeIndex >= 0;
    }
    if (!StoreLayout() && szTableName == kNoteTable) {
        m_roles = MapColumnRoles(lstColumns,
                                 {{"ZCREATIONDATE", Role::Date}, {"ZMODIFICATIONDATE", Role::OptionalDate},
                                  {"ZBODY", Role::NonZero}, {"Z_ENT", Role::NonZero}, {"Z_OPT", Role::NonZero},
                                  {"ZTITLE", Role::Title}, {"ZSUMMARY", Role::OptionalText}},
                                 Role::Other);
        nKeyIndex = ColumnIndex("ZBODY");
        nTitleIndex = ColumnIndex("ZTITLE");
        nSummaryIndex = ColumnIndex("ZSUMMARY");
        nTimeIndex = ColumnIndex("ZCREATIONDATE");
        m_noteTable = true;
        return nKeyIndex >= 0 && nTitleIndex >= 0 && nSummaryIndex >= 0 && nTimeIndex >= 0;
    }
    const bool data = StoreLayout() && szTableName == kNoteDataTable;
    // A table of the other layout, or an unrelated one, is refused here.
    if (!data && !(!StoreLayout() && szTableName == kNoteBodyTable)) return false;
    m_roles = MapColumnRoles(lstColumns,
                             {{"Z_ENT", Role::NonZero}, {"Z_OPT", Role::NonZero}, {"ZNOTE", Role::NonZero},
                              {"ZOWNER", Role::NonZero}, {"ZDATA", Role::NoteData}, {"ZCONTENT", Role::HtmlContent}},
                             Role::Other);
    // ZNOTE and ZOWNER both name the note a body belongs to, so AddRecoveredBody can serve both
    // layouts through one index.
    nOwnerIndex = ColumnIndex(data ? "ZNOTE" : "ZOWNER");
    nBodyIndex = ColumnIndex(data ? "ZDATA" : "ZCONTENT");
    m_noteTable = false;
    return nOwnerIndex >= 0 && nBodyIndex >= 0;
}

bool CMemo::AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) {
    const CarvedField field{kind, &value};
    const bool null = kind == sqlitefmt::kKindNull;
    // Null is excluded explicitly, so that roles needing a value refuse it and the optional roles
    // have to admit it themselves.
    const bool number = field.IsNumber() && !null;
    switch (RoleAt(m_roles, index, Role::Other)) {
        // Null passes unchanged; any other value goes through the same test and conversion as a
        // required date.
        case Role::OptionalDate:
            if (null) return true;
            [[fallthrough]];
        case Role::Date: {
            if (!number) return false;
            const auto t = AcceptCarvedTime(field.Number(), StoredTime::AppleSeconds);
            if (!t) return false;
            // Replaces Apple seconds by Unix seconds in the record itself, which is the form
            // AddRecoveredNote copies.
            value.SetInt64(*t);
            return true;
        }
        // A flag, so only 0 and 1 pass.
        case Role::Marked: return number && field.Number() >= 0 && field.Number() < 2;
        case Role::OptionalNonZero: return null || (number && field.Number() != 0);
        case Role::NonZero: return number && field.Number() != 0;
        case Role::Title: return kind == sqlitefmt::kKindText && !value.bytes.empty();
        // Null may pass because AddRecoveredNote can turn to ZSUMMARY; an empty text may not.
        case Role::OptionalTitle: return null || (kind == sqlitefmt::kKindText && !value.bytes.empty());
        case Role::OptionalText: return null || kind == sqlitefmt::kKindText;
        case Role::Uuid: return kind == sqlitefmt::kKindText && value.bytes.size() == kUuidLength;
        case Role::NoteData:
            return kind == sqlitefmt::kKindBlob && value.bytes.size() >= kMinGzipBytes &&
                   value.bytes.starts_with(kGzipStart);
        case Role::HtmlContent:
            // The tag may stand anywhere in the text, not just at its start.
            return kind == sqlitefmt::kKindText && value.bytes.size() >= kMinHtmlBytes &&
                   value.bytes.find("<div>") != std::string::npos;
        case Role::Other: return true;
    }
    return true;
}

bool CMemo::OnRecordRecovered(CarvedRecord& record, int64_t rowid) {
    if (Stopped() || record.bTruncated) return false;  // a body needs its whole chain
    return m_noteTable ? AddRecoveredNote(record) : AddRecoveredBody(record);
}

// Both layouts' note rows: the store's cloud notes fall back to ZSUMMARY for their title.
bool CMemo::AddRecoveredNote(const CarvedRecord& record) {
    NoteRow row;
    row.bDelete = 1;
    if (const CarvedField t = FieldOf(record, nTitleIndex); t.HasBytes()) row.sTitle = t.Bytes();
    else if (const CarvedField alt = FieldOf(record, nAltTitleIndex); StoreLayout() && alt.HasBytes()) row.sTitle = alt.Bytes();
    else return false;
    // Cut to 32 bits because live keys are read as 32-bit integers; both must have the same form
    // for NoteKey to match.
    if (const CarvedField k = FieldOf(record, nKeyIndex); k.IsNumber()) row.nBodyKey = int32_t(k.Low32());
    if (const CarvedField t = FieldOf(record, nTimeIndex); t.IsNumber()) row.lTime = t.Number();  // Unix seconds
    if (const CarvedField s = FieldOf(record, nSummaryIndex); s.HasBytes()) row.sSummary = s.Bytes();
    // True for a repeat as well: the record was a valid note, though nothing is added.
    if (m_noteKeys.Contains(NoteKey(row))) return true;  // a listed note (live or carved) has it
    ListNote(std::move(row));
    return true;
}

bool CMemo::AddRecoveredBody(const CarvedRecord& record) {
    const CarvedField body = FieldOf(record, nBodyIndex);
    if (!body.HasBytes()) return false;
    // The duplicate test below compares decoded text, so decoding comes first and a repeated body
    // draws on the budget too.
    auto text = DecodeBody(body.Bytes());
    if (!text) return false;
    NoteBody b;
    // nKey keeps its 0. The merge does not look up deleted bodies by key but searches their text
    // for a note's title.
    b.bDelete = 1;
    b.sText = std::move(*text);
    if (const CarvedField o = FieldOf(record, nOwnerIndex); o.IsNumber()) b.nOwner = int32_t(o.Low32());
    if (BodyListed(b)) return true;
    ListBody(std::move(b));
    return true;
}
