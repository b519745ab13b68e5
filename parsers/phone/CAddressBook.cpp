// CAddressBook: opening, the live reads and the carving of the three contact tables. The merge
// into contacts is in CAddressBookMerge.cpp.
#include "CAddressBook.h"

#include "BackupFileGroup.h"
#include "CScanManager.h"
#include "CarvedField.h"
#include "PersonName.h"
#include "ScanCategory.h"
#include "SqlHelpers.h"
#include "TextHelpers.h"

#include <fstream>

namespace {

constexpr std::string_view kAddressBookPath = "/var/mobile/Library/AddressBook/AddressBook.sqlitedb";
constexpr std::string_view kImagesPath = "/var/mobile/Library/AddressBook/AddressBookImages.sqlitedb";
constexpr const char* kMultiValueTable = "ABMultiValue";
constexpr const char* kPersonTable = "ABPerson";
constexpr const char* kFullTextTable = "ABPersonFullTextSearch_content";
constexpr const char* kImageTable = "ABFullSizeImage";
// The value of ABMultiValue.property that marks a phone number. The live read also selects
// property 4, which goes to the e-mail list.
constexpr int32_t kPhoneProperty = 3;

// The full-text table's columns changed between iOS versions; the first query that prepares
// names the layout.
struct FullTextLayout {
    std::string_view sql;
    // Column names to ask the row for once this layout's query has prepared; an empty organization
    // means the query does not select one.
    std::string_view phone, email, organization;
};
// The order matters: the second query needs only a subset of the first one's columns, so it would
// also prepare on a table of the first layout. Tried earlier, it would win there and the
// organisations would be lost.
constexpr FullTextLayout kFullTextLayouts[] = {
    {"SELECT c0First,c1Last,c6Organization,c16Phone,c17Email FROM %T", "c16Phone", "c17Email", "c6Organization"},
    {"SELECT c0First,c1Last,c16Phone,c17Email FROM %T", "c16Phone", "c17Email", ""},
    {"SELECT c0First,c1Last,c15Phone,c16Email FROM %T", "c15Phone", "c16Email", ""},
};

}  // namespace

CAddressBook::CAddressBook(CScanManager* engine) : PhoneParserBase(engine, ToMask(ScanCategory::AddressBook)) {}

// Live rows are read before carving because the carved records are compared with the keys the live
// ones left behind, and the merge comes last because it works on the lists both phases fill.
// Returns false only when nothing could be started; a stop during the reads still leads to the
// merge call and true.
bool CAddressBook::Run() {
    // Stopped() is also true when there is no engine, so it has to be tested before Engine() is
    // dereferenced.
    if (Stopped() || !Engine()->FileParser()) return false;
    if (!OpenPhoneDatabase(kGroupAddressBook, kAddressBookPath)) return false;
    // Four live reads, the live-cell map and three carved tables: 4 + 1 + 3 = 8. Adding a read or
    // a table to the loops below means changing this number too.
    SetStepCount(8);
    ReadLive();
    RecoverDeleted();
    MergeContacts();
    return true;
}

// Runs the four readers in turn through member pointers, looking for a stop before each. The
// readers ignore the result of ReadLiveTable, so a table that cannot be queried leaves its list
// empty and the next reader still runs.
void CAddressBook::ReadLive() {
    for (void (CAddressBook::*read)() : {&CAddressBook::ReadMultiValues, &CAddressBook::ReadPersons,
                                         &CAddressBook::ReadImages, &CAddressBook::ReadFullTextRows}) {
        if (Stopped()) return;
        (this->*read)();
        AddFinishedSteps(1);
    }
}

// Lists the number without testing for duplicates; AddRecoveredValue makes that test before it
// calls here, so repeated live rows all stay. The key pairs record id and number, so one number
// shared by two contacts gives two keys.
void CAddressBook::ListPhone(PhoneEntry entry) {
    // The key must be built before the entry is moved into the list, as the move may leave its
    // text empty.
    m_phoneKeys.Insert(RowKey().Add(entry.nRecordId).Add(entry.sPhone).Take());
    m_phones.push_back(std::move(entry));
}

void CAddressBook::ListPerson(PersonEntry person) {
    m_personKeys.Insert(RowKey().Add(person.sName).Add(person.sOrganization).Take());
    m_persons.push_back(std::move(person));
}

// Rows are compared by phone text alone, whatever their names. A live row is listed even when its
// text was seen before; a deleted one is dropped in that case, whether the earlier row was live or
// carved. Insert stands first in the condition so that the key is remembered for live rows too.
bool CAddressBook::ListFullText(FullTextRow row) {
    if (!m_fullTextKeys.Insert(RowKey().Add(row.sPhoneText).Take()) && row.bDelete) return false;
    m_fullText.push_back(std::move(row));
    return true;
}

// Splits the rows by property: e-mail values are kept byte for byte, phone numbers are normalised
// and dropped when nothing is left. Rows with record id 0 are skipped, since the id is what ties a
// value to its person.
void CAddressBook::ReadMultiValues() {
    ReadLiveTable(pDb.get(), kMultiValueTable, "where (property=3 or property=4)",
                  "SELECT property,record_id,value FROM %T WHERE (property=3 or property=4) ORDER BY record_id",
                  [this](const LiveRow& row) {
                      const auto property = row.Integer32("property");
                      const auto recordId = row.Integer32("record_id");
                      auto value = row.Bytes("value");
                      if (!property || !recordId || !value || *recordId == 0) return;
                      if (*property != kPhoneProperty) {
                          m_emails.push_back({*recordId, std::move(*value)});
                          return;
                      }
                      std::string phone = NormalizePhoneNumber(*value);
                      if (phone.empty()) return;
                      ListPhone({0, *recordId, std::move(phone), {}, {}, {}});
                  });
}

// A row is skipped only when all three texts are absent; one with just an organisation is kept
// under an empty name. The ROWID becomes the record id by which phones, e-mails and pictures refer
// to the person.
void CAddressBook::ReadPersons() {
    ReadLiveTable(pDb.get(), kPersonTable, "", "SELECT ROWID,Last,First,Organization FROM %T",
                  [this](const LiveRow& row) {
                      const auto rowid = row.Integer32("ROWID");
                      if (!rowid || *rowid == 0) return;
                      const auto last = row.Text("Last");
                      const auto first = row.Text("First");
                      auto organization = row.Text("Organization");
                      if (!last && !first && !organization) return;
                      ListPerson({0, *rowid, JoinPersonName(last.value_or(""), first.value_or("")),
                                  organization.value_or("")});
                  });
}

// Returns an empty path when there is no work folder or the subfolder cannot be made. The check is
// is_directory rather than the result of create_directories, which is false for a folder that
// already exists.
std::filesystem::path CAddressBook::PictureFolder() {
    const std::filesystem::path work = Engine()->WorkFolder();
    if (work.empty()) return {};
    const std::filesystem::path folder = work / "contact";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec) ? folder : std::filesystem::path();
}

// The pictures live in a database of their own, so this read uses a separate connection and not
// pDb. When that database is missing or does not open, contacts simply get no pictures.
void CAddressBook::ReadImages() {
    const std::string path = DatabasePath(kGroupAddressBook, kImagesPath);
    if (path.empty()) return;
    const CheckedDatabase images = OpenCheckedDatabase(path);
    if (!images) return;
    std::filesystem::path folder;
    // The folder is made at the first usable picture and tried once only: no folder appears when
    // there are no pictures, and a failure is not repeated for each row.
    bool folderTried = false;
    ReadLiveTable(images.get(), kImageTable, "", "SELECT record_id,data FROM %T", [&](const LiveRow& row) {
        const auto recordId = row.Integer32("record_id");
        if (!recordId || row.Type("data") != SQLITE_BLOB || *recordId == 0) return;
        const auto data = row.Bytes("data");
        if (!data || data->empty()) return;
        if (!folderTried) {
            folder = PictureFolder();
            folderTried = true;
        }
        if (folder.empty()) return;
        // Whatever the stored format, the picture is kept under the name <record id>.jpg.
        const std::filesystem::path file = folder / (std::to_string(*recordId) + ".jpg");
        // Truncation means a second row with the same record id overwrites the first one's file.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(data->data(), static_cast<std::streamsize>(data->size()));
        // Closing flushes the buffered bytes, so a write that fails late, on a full disk for
        // instance, shows in the stream state tested next and the picture is not listed.
        out.close();
        if (!out) return;
        m_images.push_back({*recordId, file.string()});
    });
}

// The queries are copied in the order of kFullTextLayouts, so the index q handed to the callback
// also selects the layout whose column names fit the row.
void CAddressBook::ReadFullTextRows() {
    std::string_view queries[std::size(kFullTextLayouts)];
    for (size_t i = 0; i < std::size(kFullTextLayouts); ++i) queries[i] = kFullTextLayouts[i].sql;
    ReadLiveTable(pDb.get(), kFullTextTable, "", queries, [this](const LiveRow& row, size_t q) {
        const FullTextLayout& layout = kFullTextLayouts[q];
        auto phone = row.Text(layout.phone);
        if (!phone) return;
        FullTextRow entry;
        entry.sPhoneText = std::move(*phone);
        entry.sName = JoinPersonName(row.Text("c1Last").value_or(""), row.Text("c0First").value_or(""));
        entry.sEmail = row.Text(layout.email).value_or("");
        if (!layout.organization.empty()) entry.sOrganization = row.Text(layout.organization).value_or("");
        ListFullText(std::move(entry));
    });
}

// The live-cell map is built before any table is scanned, and each scan adds to the same lists and
// key sets as the live reads. A stop is honoured between tables.
void CAddressBook::RecoverDeleted() {
    if (Stopped()) return;
    BuildLiveCellMap();
    AddFinishedSteps(1);
    for (const char* table : {kMultiValueTable, kPersonTable, kFullTextTable}) {
        if (Stopped()) return;
        ScanTable(table);
        AddFinishedSteps(1);
    }
}

// Resets every index to -1 first, so that no position from the previously bound table survives.
// Returns false when the table is unknown or lacks a column its records cannot do without.
bool CAddressBook::BindColumns() {
    nRecordIdIndex = nPhoneIndex = nFirstIndex = nLastIndex = nEmailIndex = nOrganizationIndex = -1;
    m_roles.clear();
    if (szTableName == kMultiValueTable) {
        m_roles = MapColumnRoles(lstColumns,
                                 {{"record_id", Role::RecordId}, {"property", Role::Property},
                                  {"identifier", Role::IdOrLabel}, {"label", Role::IdOrLabel},
                                  {"value", Role::Value}, {"guid", Role::Guid}},
                                 Role::Other);
        nPhoneIndex = ColumnIndex("value");
        nRecordIdIndex = ColumnIndex("record_id");
        return nPhoneIndex >= 0 && nRecordIdIndex >= 0;
    }
    if (szTableName == kPersonTable) {
        m_roles = MapColumnRoles(lstColumns,
                                 {{"First", Role::NamePart}, {"Last", Role::NamePart},
                                  {"Organization", Role::Organization}, {"CreationDate", Role::CreationDate},
                                  {"guid", Role::PersonGuid}},
                                 Role::Other);
        nFirstIndex = ColumnIndex("First");
        nLastIndex = ColumnIndex("Last");
        nOrganizationIndex = ColumnIndex("Organization");
        return nFirstIndex >= 0 && nLastIndex >= 0 && nOrganizationIndex >= 0;
    }
    if (szTableName == kFullTextTable) {
        // The names of all layouts are mapped together. The numbers overlap, but c16Phone and
        // c16Email are distinct names, so each column still gets its own role.
        m_roles = MapColumnRoles(lstColumns,
                                 {{"c0First", Role::NamePart}, {"c1Last", Role::NamePart},
                                  {"c15Phone", Role::Phone}, {"c16Phone", Role::Phone},
                                  {"c16Email", Role::Email}, {"c17Email", Role::Email}},
                                 Role::FullTextOther);
        nFirstIndex = ColumnIndex("c0First");
        nLastIndex = ColumnIndex("c1Last");
        nPhoneIndex = ColumnIndex("c15Phone") >= 0 ? ColumnIndex("c15Phone") : ColumnIndex("c16Phone");
        nEmailIndex = ColumnIndex("c16Email") >= 0 ? ColumnIndex("c16Email") : ColumnIndex("c17Email");
        // The organisation column is missing from one of the layouts; its rows are carved without it.
        nOrganizationIndex = ColumnIndex("c6Organization");
        return nFirstIndex >= 0 && nLastIndex >= 0 && nPhoneIndex >= 0 && nEmailIndex >= 0;
    }
    return false;
}

// Judges one carved value by the role of its column, using the same limits as the live reads where
// they have one. A column without a known role is not restricted, except in the full-text table.
bool CAddressBook::AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) {
    const CarvedField field{kind, &value};
    const bool nullOrBytes = kind == sqlitefmt::kKindNull || field.IsBytes();
    switch (RoleAt(m_roles, index, Role::Other)) {
        case Role::RecordId:
            // The low 32 bits are tested because AddRecoveredValue keeps just those: 4294967296
            // would end up as record id 0.
            return kind >= sqlitefmt::kKindOne && kind <= sqlitefmt::kKindInt64 && field.Low32() != 0;
        // Only phone rows are carved from this table; e-mail rows, which the live read does take,
        // are refused here.
        case Role::Property: return field.IsNumber() && field.Number() == kPhoneProperty;
        case Role::IdOrLabel: return field.IsNumber();
        case Role::Value:
            if (!field.HasBytes()) return false;
            // Normalised in place, as ReadMultiValues does, so that the key made from the carved
            // number can equal that of a live one.
            value.bytes = NormalizePhoneNumber(value.bytes);
            return value.bytes.size() >= 3;
        // 36 is the length of a GUID in text form: 32 hexadecimal digits and four hyphens.
        case Role::Guid: return field.IsBytes() && value.bytes.size() == 36;
        case Role::NamePart:
        case Role::Organization: return nullOrBytes;
        case Role::CreationDate: return kind != sqlitefmt::kKindNull && field.IsNumber() && field.Number() != 0;
        case Role::PersonGuid: return field.IsBytes() && (value.bytes.size() == 36 || value.bytes.size() == 45);
        case Role::Phone:
            return kind == sqlitefmt::kKindText && !value.bytes.empty() && LooksLikePhoneNumber(value.bytes);
        case Role::Email: return kind == sqlitefmt::kKindText || kind == sqlitefmt::kKindNull;
        // Column 0 of SQLite's full-text content table is the docid, not an indexed text, so its
        // kind is not checked.
        case Role::FullTextOther: return index == 0 || kind == sqlitefmt::kKindText || kind == sqlitefmt::kKindNull;
        case Role::Other: return true;
    }
    return true;
}

bool CAddressBook::OnRecordRecovered(CarvedRecord& record, int64_t rowid) {
    if (Stopped()) return false;
    if (szTableName == kMultiValueTable) return AddRecoveredValue(record);
    if (szTableName == kPersonTable) return AddRecoveredPerson(record, rowid);
    if (szTableName == kFullTextTable) return AddRecoveredFullTextRow(record);
    return false;
}

bool CAddressBook::AddRecoveredValue(const CarvedRecord& record) {
    const CarvedField phone = FieldOf(record, nPhoneIndex);
    if (!phone.HasBytes()) return false;
    PhoneEntry entry;
    entry.bDelete = 1;
    entry.sPhone = phone.Bytes();
    const CarvedField recordId = FieldOf(record, nRecordIdIndex);
    if (recordId.IsNumber()) entry.nRecordId = static_cast<int32_t>(recordId.Low32());
    // A number already listed for the same record id counts as recovered but is not added again;
    // under another record id it is listed.
    if (m_phoneKeys.Contains(RowKey().Add(entry.nRecordId).Add(entry.sPhone).Take())) return true;
    ListPhone(std::move(entry));
    return true;
}

bool CAddressBook::AddRecoveredPerson(const CarvedRecord& record, int64_t rowid) {
    const CarvedField last = FieldOf(record, nLastIndex);
    const CarvedField first = FieldOf(record, nFirstIndex);
    const CarvedField organization = FieldOf(record, nOrganizationIndex);
    PersonEntry person;
    person.bDelete = 1;
    person.sName = JoinPersonName(last.IsBytes() ? last.Bytes() : "", first.IsBytes() ? first.Bytes() : "");
    if (organization.HasBytes()) person.sOrganization = organization.Bytes();
    if (person.sName.empty() && person.sOrganization.empty()) return false;
    // Keyed by the carver's rowid (0 when unknown), so that a carved person still names the
    // phone numbers carved with its record id.
    person.nRecordId = rowid > 0 && rowid <= INT32_MAX ? static_cast<int32_t>(rowid) : 0;
    // The record id is not part of the key, so a carved person with the name and organisation of a
    // listed one is dropped even if the rowids differ.
    if (m_personKeys.Contains(RowKey().Add(person.sName).Add(person.sOrganization).Take())) return true;
    ListPerson(std::move(person));
    return true;
}

bool CAddressBook::AddRecoveredFullTextRow(const CarvedRecord& record) {
    const CarvedField phone = FieldOf(record, nPhoneIndex);
    if (!phone.HasBytes()) return false;
    FullTextRow row;
    row.bDelete = 1;
    row.sPhoneText = phone.Bytes();
    const CarvedField email = FieldOf(record, nEmailIndex);
    if (email.HasBytes()) row.sEmail = email.Bytes();
    const CarvedField last = FieldOf(record, nLastIndex);
    const CarvedField first = FieldOf(record, nFirstIndex);
    row.sName = JoinPersonName(last.IsBytes() ? last.Bytes() : "", first.IsBytes() ? first.Bytes() : "");
    // The index is -1 when the bound table has no organisation column; the row then keeps an empty
    // organisation.
    if (nOrganizationIndex > 0) {
        const CarvedField organization = FieldOf(record, nOrganizationIndex);
        if (organization.HasBytes()) row.sOrganization = organization.Bytes();
    }
    // The result is ignored on purpose of the return value below: a row dropped as a duplicate is
    // still reported as recovered, as in the two methods above.
    ListFullText(std::move(row));
    return true;
}
