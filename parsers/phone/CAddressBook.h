// CAddressBook: the contacts parser. Reads the address book's live phone numbers, e-mails,
// persons, pictures and full-text rows, carves deleted rows of the phone-number, person and
// full-text tables, joins them into one contact per phone number and publishes them into the
// engine's ContactList (deleted contacts first). Pictures are written into the scan's work
// folder, never into the backup. Made, run once and destroyed by the scan engine's contacts
// step; owns its working lists; scan worker only.
#pragma once

#include "ColumnRoles.h"
#include "PhoneParserBase.h"
#include "RowKey.h"

#include <filesystem>
#include <string>
#include <vector>

class CAddressBook : public PhoneParserBase {
public:
    explicit CAddressBook(CScanManager* engine);

    // The whole parse; false when stopped, without an engine or manifest, or when the address
    // book does not open.
    bool Run();

    // A full-text phone text (blank-separated number forms) -> the numbers it holds: fragments
    // of one number are joined, later forms of the number just kept are dropped.
    static std::vector<std::string> SplitPhoneTokens(std::string_view phoneText);

protected:
    bool BindColumns() override;
    bool OnRecordRecovered(CarvedRecord& record, int64_t rowid) override;
    bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) override;

private:
    struct PhoneEntry {
        uint8_t bDelete = 0;
        int32_t nRecordId = 0;
        std::string sPhone, sName, sEmail, sImagePath;
    };
    struct EmailEntry {
        int32_t nRecordId = 0;
        std::string sEmail;
    };
    struct PersonEntry {
        uint8_t bDelete = 0;
        int32_t nRecordId = 0;
        std::string sName, sOrganization;
    };
    struct ImageEntry {
        int32_t nRecordId = 0;
        std::string sPath;
    };
    struct FullTextRow {
        uint8_t bDelete = 0;
        std::string sPhoneText, sName, sEmail, sOrganization;
    };
    enum class Role { Other, RecordId, Property, IdOrLabel, Value, Guid, NamePart, Organization, CreationDate,
                      PersonGuid, Phone, Email, FullTextOther };

    void ReadLive();
    void ReadMultiValues();
    void ReadPersons();
    void ReadImages();
    void ReadFullTextRows();
    void RecoverDeleted();
    void MergeContacts();
    void JoinByRecordId();
    void InferFromFullText();
    void PublishAll();

    bool AddRecoveredValue(const CarvedRecord& record);
    bool AddRecoveredPerson(const CarvedRecord& record, int64_t rowid);
    bool AddRecoveredFullTextRow(const CarvedRecord& record);
    void ListPhone(PhoneEntry entry);
    void ListPerson(PersonEntry person);
    bool ListFullText(FullTextRow row);
    std::filesystem::path PictureFolder();

    std::vector<PhoneEntry> m_phones;
    std::vector<EmailEntry> m_emails;
    std::vector<PersonEntry> m_persons;
    std::vector<ImageEntry> m_images;
    std::vector<FullTextRow> m_fullText;
    SeenKeys m_phoneKeys;     // record id + phone of every phone entry
    SeenKeys m_personKeys;    // name + organisation of every person
    SeenKeys m_fullTextKeys;  // phone text of every full-text row

    // The table being carved: its column roles and the columns its records are read from.
    std::vector<Role> m_roles;
    int32_t nRecordIdIndex = -1, nPhoneIndex = -1, nFirstIndex = -1, nLastIndex = -1, nEmailIndex = -1,
            nOrganizationIndex = -1;
};
